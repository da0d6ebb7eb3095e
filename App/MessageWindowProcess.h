#pragma once

#include <string>

// A start's message window, shown from a child process of its own so that it ends with the start. SDL
// shows a message window from a process of its own (a fork on X11, zenity on Wayland), which would inherit
// the start's descriptors and outlive a start ended by a signal. The child runs the window's own small
// program (see MessageWindowProtocol.h), not a bare fork of a start whose other threads may hold locks it
// would need. It leads a process group that holds every process the window needs and keeps none of the
// start's files: its standard error goes to the start, which reads why a window could not be shown.
// However the child ends, its whole group goes with it.
namespace MessageWindowProcess {

enum class Kind { information, error };

// Shows `text` in a window titled "Quorbel" and waits until it is closed. A window that could not be shown (a
// display resetting or too busy at that moment) is tried again, at least twice and until 5 s after the first
// such failure; then the last try's reason is printed on standard error once: "quorbel: the message window
// could not be shown: <reason>". A window whose program could not be run is said so at once. Each try is
// judged by what its process told: one that has not begun to ask the display 20 s after it was started, one
// whose display has not answered it 10 s after it asked, and one not on screen 10 s after the display
// answered are given up and said the same way; on an X display a window counts as on screen only once seen
// there. One killed, stopped or crashed from outside, any process of it, is not tried again; the signal that
// ended or stopped it is said. SIGTERM, SIGINT and SIGHUP meanwhile close the window and end this process by
// that signal, as their default action does; one this process was started ignoring stays ignored, here and
// in the window's processes. True when a person closed the window.
[[nodiscard]] bool show(Kind kind, const std::string& text);

// The window's program: by default quorbel-message-window in the folder of this program's own file (found
// however this program was started, through the system's loader too).
void useProgram(std::string path);

} // namespace MessageWindowProcess
