#include "platform/ui/containers/AppLinks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/containers/URLOpener.h"

extern char** environ;

namespace quorbel::ui {

namespace {

// The app-link schemes the app opens; any other scheme stays closed even when a handler exists.
constexpr std::array<const char*, 2> kAllowedAppSchemes{"instagram", "fb"};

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

// Runs `argv` without a shell; its standard output is captured when `output` is given. Without one the
// program's exit is awaited in the background and `exited` learns whether it succeeded.
bool run(std::vector<std::string> args, std::string* output,
         std::function<void(bool succeeded)> exited = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(pipeFds[1]);
        char buffer[256];
        ssize_t n = 0;
        while (rc == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
    }
    if (rc != 0)
        return false;
    if (!output) {
        std::thread([pid, exited = std::move(exited)] {
            int status = 0;
            const bool reaped = waitpid(pid, &status, 0) == pid;
            if (exited)
                exited(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }).detach();
        return true;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasRegisteredHandler(const std::string& scheme) {
    if (lookupOverride())
        return lookupOverride()(scheme);
    std::string answer;
    if (!run({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, &answer))
        return false;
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
    if (!s || !isSingleArgument(url))
        return false;
    if (*s == "http" || *s == "https")
        return URLOpener::isOpenable(url);
    return isAllowedAppScheme(*s) && hasRegisteredHandler(*s);
}

bool AppLinks::open(const std::string& url) {
    auto s = scheme(url);
    if (s && (*s == "http" || *s == "https"))
        return URLOpener::open(url);
    if (!canOpenURL(url))
        return false;
    if (spawnOverride())
        return spawnOverride()(url);
    return run({"xdg-open", url}, nullptr);
}

void AppLinks::open(const std::string& url, std::function<void(bool opened)> whenDone) {
    auto s = scheme(url);
    if (s && (*s == "http" || *s == "https"))
        return URLOpener::open(url, std::move(whenDone));
    auto report = [whenDone = std::move(whenDone)](bool opened) {
        foundation::DispatchQueue::main()->async([whenDone, opened] {
            if (whenDone)
                whenDone(opened);
        });
    };
    if (!canOpenURL(url))
        return report(false);
    if (spawnOverride())
        return report(spawnOverride()(url));
    if (!run({"xdg-open", url}, nullptr, report))
        report(false);
}

void AppLinks::setHandlerLookupForTesting(std::function<bool(const std::string&)> lookup) {
    lookupOverride() = std::move(lookup);
}

void AppLinks::setSpawnForTesting(std::function<bool(const std::string&)> spawn) {
    spawnOverride() = std::move(spawn);
}

} // namespace quorbel::ui
