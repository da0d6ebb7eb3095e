#include <cstdio>

int main() {
    std::puts("Quorbel");
    return 0;
}
