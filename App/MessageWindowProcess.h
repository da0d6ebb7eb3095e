#pragma once

#include <string>

// A start's message window, shown from a child process of its own so that it ends with the start. SDL
// shows a message window from a process of its own (a fork on X11, zenity on Wayland), which would inherit
// the start's descriptors and outlive a start ended by a signal. The child is this program run afresh (see
// MessageWindowMain.h), not a bare fork of a start whose other threads may hold locks it would need. It
// leads a process group that holds every process the window needs and keeps none of the start's files: its
// standard error goes to the start, which reads why a window could not be shown. However the child ends,
// its whole group goes with it.
namespace MessageWindowProcess {

enum class Kind { information, error };

// Shows `text` in a window titled "Quorbel" and waits until it is closed. A window that could not be shown (a
// display resetting or too busy at that moment) is tried again for a few seconds; then the last try's reason
// is printed on standard error once: "quorbel: the message window could not be shown: <reason>". A window not
// on screen 10 s after its try began is given up and said the same way; on an X display it counts as on
// screen only once seen there. One killed, stopped or crashed from outside, any process of it, is not tried
// again; the signal that ended or stopped it is said. SIGTERM, SIGINT and SIGHUP meanwhile close the window
// and end this process by that signal, as their default action does. True when a person closed the window.
[[nodiscard]] bool show(Kind kind, const std::string& text);

} // namespace MessageWindowProcess
