#pragma once

#include <set>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

// Tells when a window titled `title` shows on an X display: a top-level window that was not there when the
// sighting began, found as a child of the root, inside a window manager's frame, or in the window manager's
// list of clients. Errors about windows that go while they are looked at are the caller's to ignore.
class MessageWindowSighting {
public:
    MessageWindowSighting(Display* display, std::string title);

    // True once such a window is viewable.
    [[nodiscard]] bool seen() const;

private:
    std::vector<unsigned long> titled() const;
    std::vector<unsigned long> topLevelWindows() const;
    bool isTitled(unsigned long window) const;

    Display* display_;
    std::string title_;
    std::set<unsigned long> before_;
};
