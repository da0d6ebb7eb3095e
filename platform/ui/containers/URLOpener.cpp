/*
 * Checks that a link has an http, https or mailto scheme and no whitespace or control bytes. It
 * then opens the link through a test handler if one is set, or else by spawning xdg-open. The
 * callback form sends every outcome, refusals included, through reportingOnMain.
 */
#include "platform/ui/containers/URLOpener.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/containers/OpenerProcess.h"

namespace quorbel::ui {

namespace {
// One process-wide slot, which stays empty until setHandlerForTesting fills it.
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

bool URLOpener::open(const std::string& url) {
    if (!isOpenable(url))
        return false;
    if (handler())
        return handler()(url);
    // True once xdg-open starts; its exit status is not awaited here.
    return spawnAwaitingExit({"xdg-open", url}, nullptr);
}

void URLOpener::open(const std::string& url, std::function<void(bool opened)> whenDone) {
    auto report = reportingOnMain(std::move(whenDone));
    if (!isOpenable(url))
        return report(false);
    if (handler())
        return report(handler()(url));
    if (!spawnAwaitingExit({"xdg-open", url}, report))
        report(false);
}

void URLOpener::setHandlerForTesting(std::function<bool(const std::string&)> h) {
    handler() = std::move(h);
}

} // namespace quorbel::ui
