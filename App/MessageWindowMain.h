#pragma once

// The process that shows a start's message window is this program run again (see MessageWindowProtocol.h).
namespace MessageWindowProcess {

// When `argv` asks for a message window, shows it and ends this process, however it goes; otherwise
// returns at once. A program that shows message windows calls it first in main(), before anything else
// runs: the window's process must not do what a start does.
void runIfAsked(int argc, char** argv);

} // namespace MessageWindowProcess
