/*
 * Decides the idiom from the environment on each call; an unset variable or any value other than
 * "pad" means a phone.
 */
#include "Editor/Menu/InterfaceIdiom.h"

#include <cstdlib>
#include <string_view>

bool interfaceIdiomIsPad() {
    const char* idiom = std::getenv("QUORBEL_IDIOM");
    return idiom && std::string_view(idiom) == "pad";
}
