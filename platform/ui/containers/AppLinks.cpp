/*
 * Decides whether a link may be opened and opens it. Web links (http, https) go to URLOpener. Any
 * other link needs a scheme from a short allowed list, no whitespace or control byte, and a
 * default handler that xdg-mime reports; only then is xdg-open spawned with the link. Handler
 * lookup and spawning are held in process-wide function objects that tests can replace; an empty
 * one means the real path is taken.
 */
#include "platform/ui/containers/AppLinks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/ui/containers/OpenerProcess.h"
#include "platform/ui/containers/URLOpener.h"

// Passed to posix_spawnp so the child process gets this process's environment.
extern char** environ;

namespace quorbel::ui {

namespace {

// The app-link schemes the app opens; any other scheme stays closed even when a handler exists.
constexpr std::array<const char*, 2> kAllowedAppSchemes{"instagram", "fb"};

// Function-local statics exist on first use, whatever the order of static initialisation; an empty
// function means no override.
std::function<bool(const std::string&)>& lookupOverride() {
    static std::function<bool(const std::string&)> f;
    return f;
}
std::function<bool(const std::string&)>& spawnOverride() {
    static std::function<bool(const std::string&)> f;
    return f;
}

bool isAllowedAppScheme(const std::string& scheme) {
    return std::any_of(kAllowedAppSchemes.begin(), kAllowedAppSchemes.end(),
                       [&](const char* allowed) { return scheme == allowed; });
}

bool isSingleArgument(const std::string& url) {
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// Runs `argv` without a shell and waits for it; its standard output goes to `output`.
bool runCapturing(std::vector<std::string> args, std::string& output) {
    // The pointers point into `args`, which is taken by value and lives until return; posix_spawnp
    // needs the array ended by nullptr.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end of file once the child exits;
    // otherwise the loop below would never end.
    close(pipeFds[1]);
    char buffer[256];
    ssize_t n = 0;
    while (rc == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit with status 0 counts; a child ended by a signal is a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasRegisteredHandler(const std::string& scheme) {
    if (lookupOverride())
        return lookupOverride()(scheme);
    std::string answer;
    if (!runCapturing({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, answer))
        return false;
    // xdg-mime prints the default handler's .desktop file name, or nothing when there is none.
    return answer.find(".desktop") != std::string::npos;
}

} // namespace

std::optional<std::string> AppLinks::scheme(const std::string& url) {
    auto end = url.find("://");
    if (end == std::string::npos || end == 0)
        return std::nullopt;
    std::string s = url.substr(0, end);
    if (!std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool AppLinks::canOpenURL(const std::string& url) {
    auto s = scheme(url);
    // The argument check runs before the web branch, so an http link with a space is refused here.
    if (!s || !isSingleArgument(url))
        return false;
    if (*s == "http" || *s == "https")
        return URLOpener::isOpenable(url);
    return isAllowedAppScheme(*s) && hasRegisteredHandler(*s);
}

bool AppLinks::open(const std::string& url) {
    auto s = scheme(url);
    // Web links go to URLOpener at once, without passing canOpenURL.
    if (s && (*s == "http" || *s == "https"))
        return URLOpener::open(url);
    if (!canOpenURL(url))
        return false;
    if (spawnOverride())
        return spawnOverride()(url);
    return spawnAwaitingExit({"xdg-open", url}, nullptr);
}

void AppLinks::open(const std::string& url, std::function<void(bool opened)> whenDone) {
    auto s = scheme(url);
    if (s && (*s == "http" || *s == "https"))
        return URLOpener::open(url, std::move(whenDone));
    // All later outcomes, including refusal, are reported through this one wrapper.
    auto report = reportingOnMain(std::move(whenDone));
    if (!canOpenURL(url))
        return report(false);
    if (spawnOverride())
        return report(spawnOverride()(url));
    // When spawnAwaitingExit returns false, the failure is reported here; otherwise `report` was
    // handed to it.
    if (!spawnAwaitingExit({"xdg-open", url}, report))
        report(false);
}

// Passing an empty function restores the xdg-mime lookup.
void AppLinks::setHandlerLookupForTesting(std::function<bool(const std::string&)> lookup) {
    lookupOverride() = std::move(lookup);
}

void AppLinks::setSpawnForTesting(std::function<bool(const std::string&)> spawn) {
    spawnOverride() = std::move(spawn);
}

} // namespace quorbel::ui
