/*
 * Scans signals 1 to NSIG-1 once, with sigaction queries that change nothing, and keeps a bitset
 * of those set to SIG_IGN; record makes the scan run early.
 */
#include "platform/foundation/SignalsAtStart.h"

#include <bitset>
#include <csignal>

namespace quorbel::foundation {

namespace {

const std::bitset<NSIG>& ignoredAtStart() {
    static const std::bitset<NSIG> ignored = [] {
        std::bitset<NSIG> found;
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction action {};
            if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
                found.set(static_cast<std::size_t>(signal));
        }
        return found;
    }();
    return ignored;
}

} // namespace

void SignalsAtStart::record() {
    (void)ignoredAtStart();
}

bool SignalsAtStart::ignored(int signal) {
    // Numbers outside 1 to NSIG-1 answer false without triggering the scan.
    return signal > 0 && signal < NSIG && ignoredAtStart().test(static_cast<std::size_t>(signal));
}

} // namespace quorbel::foundation
