#include "platform/ui/containers/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

extern char** environ;

namespace quorbel::ui {

namespace {
std::function<bool(const std::string&)>& handler() {
    static std::function<bool(const std::string&)> h;
    return h;
}
} // namespace

bool URLOpener::isOpenable(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string rest = url.substr(colon + 1);
    bool web = (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.compare(0, 2, "//") == 0;
    bool mail = scheme == "mailto" && !rest.empty();
    if (!web && !mail)
        return false;
    // A link is one argument: no spaces, no control characters.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

namespace {
// Runs the opener on `url`; its exit is awaited in the background (so no zombie stays behind) and
// `exited` learns whether it succeeded. False when it could not be started.
bool spawnOpener(const std::string& url, std::function<void(bool succeeded)> exited) {
    const char* opener = "xdg-open";
    std::vector<char*> argv{const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid, exited = std::move(exited)] {
        int status = 0;
        const bool reaped = waitpid(pid, &status, 0) == pid;
        if (exited)
            exited(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}
} // namespace

bool URLOpener::open(const std::string& url) {
    if (!isOpenable(url))
        return false;
    if (handler())
        return handler()(url);
    return spawnOpener(url, nullptr);
}

void URLOpener::open(const std::string& url, std::function<void(bool opened)> whenDone) {
    auto report = [whenDone = std::move(whenDone)](bool opened) {
        foundation::DispatchQueue::main()->async([whenDone, opened] {
            if (whenDone)
                whenDone(opened);
        });
    };
    if (!isOpenable(url))
        return report(false);
    if (handler())
        return report(handler()(url));
    if (!spawnOpener(url, report))
        report(false);
}

void URLOpener::setHandlerForTesting(std::function<bool(const std::string&)> h) {
    handler() = std::move(h);
}

} // namespace quorbel::ui
