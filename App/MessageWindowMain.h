#pragma once

// The message window's own program (see MessageWindowProtocol.h): run by a start as
// `quorbel-message-window <kind> <text>`, it shows the window and ends, however it goes.
namespace MessageWindowProcess {

// The program's main. Run by hand (not by a start's fork, which leaves it leading its own group with the
// progress pipe on its descriptor 3), it refuses with status 2.
int runWindowProgram(int argc, char** argv);

} // namespace MessageWindowProcess
