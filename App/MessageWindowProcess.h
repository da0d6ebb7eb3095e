#pragma once

#include <string>

// A start's message window, shown from a child process of its own so that it ends with the start. SDL
// shows a message window from a process of its own (a fork on X11, zenity on Wayland), which would inherit
// the start's descriptors and outlive a start ended by a signal. The child leads a process group that
// holds every process the window needs, closes every descriptor the start had open beyond the standard
// three, and takes its group down when the start ends, however it ends.
namespace MessageWindowProcess {

enum class Kind { information, error };

// Shows `text` in a window titled "Quorbel" and waits until it is closed. SIGTERM, SIGINT and SIGHUP
// meanwhile close the window and end this process by that signal, as their default action does. False
// when the window could not be shown (the child says why on standard error).
[[nodiscard]] bool show(Kind kind, const std::string& text);

} // namespace MessageWindowProcess
