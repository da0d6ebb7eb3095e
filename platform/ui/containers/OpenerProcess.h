#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorbel::ui {

// Starts `args` without a shell (posix_spawnp with an argument vector) and awaits its exit in the
// background, so no zombie stays behind; `exited` learns there whether it succeeded (exit status 0).
// False, with `exited` never called, when it could not be started.
bool spawnAwaitingExit(std::vector<std::string> args, std::function<void(bool succeeded)> exited);

// `whenDone` called on the main queue with the answer, whichever thread gives it.
std::function<void(bool opened)> reportingOnMain(std::function<void(bool opened)> whenDone);

} // namespace quorbel::ui
