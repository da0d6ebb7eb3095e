/*
 * Tells whether a new window with a given title has become viewable on an X display. The
 * constructor records every top-level window that already carries the title. seen() then lists the
 * titled windows again and is true only for one not recorded before whose map state is viewable.
 * Top-level windows are gathered from the root's children, their children and the window manager's
 * _NET_CLIENT_LIST. A title matches through the _NET_WM_NAME bytes or the window's plain name.
 */
#include "App/MessageWindowSighting.h"

#include <algorithm>
#include <utility>

// Last: its macros would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A property's bytes; empty when the window has none.
std::string property(Display* display, ::Window window, Atom name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string value;
    // Reads at most 1024 units from offset 0; whatever lies beyond is left unread.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
        // Xlib hands format-32 items back as longs, so 3 items span 3 * sizeof(long) bytes, 24
        // with 8-byte longs; other formats are taken as count bytes.
        value.assign(reinterpret_cast<const char*>(data), format == 32 ? count * sizeof(long) : count);
        XFree(data);
    }
    return value;
}

std::vector<::Window> children(Display* display, ::Window parent) {
    ::Window root = 0, above = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<::Window> found;
    if (XQueryTree(display, parent, &root, &above, &list, &count) && list) {
        found.assign(list, list + count);
        XFree(list);
    }
    return found;
}

} // namespace

MessageWindowSighting::MessageWindowSighting(Display* display, std::string title)
    : display_(display), title_(std::move(title)) {
    // Windows titled before this one is asked for never count, so an older window of the same
    // title cannot pass for it.
    for (const auto window : titled())
        before_.insert(window);
}

bool MessageWindowSighting::seen() const {
    for (const auto window : titled()) {
        XWindowAttributes attributes{};
        if (!before_.count(window) && XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state == IsViewable)
            return true;
    }
    return false;
}

std::vector<unsigned long> MessageWindowSighting::titled() const {
    auto windows = topLevelWindows();
    std::erase_if(windows, [this](unsigned long window) { return !isTitled(window); });
    return windows;
}

// The root's children and theirs (a window manager's frames hold the clients' windows), and the clients the
// window manager lists.
std::vector<unsigned long> MessageWindowSighting::topLevelWindows() const {
    const ::Window root = DefaultRootWindow(display_);
    std::vector<unsigned long> windows;
    for (const auto frame : children(display_, root)) {
        windows.push_back(frame);
        for (const auto inside : children(display_, frame))
            windows.push_back(inside);
    }
    const auto listed = property(display_, root, XInternAtom(display_, "_NET_CLIENT_LIST", False));
    // Each long-sized step holds one window id; a trailing partial entry is dropped.
    for (std::size_t at = 0; at + sizeof(long) <= listed.size(); at += sizeof(long))
        windows.push_back(*reinterpret_cast<const unsigned long*>(listed.data() + at));
    // A client can turn up both inside a frame and in the list: sorting and unique check each
    // window once.
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

bool MessageWindowSighting::isTitled(unsigned long window) const {
    if (property(display_, window, XInternAtom(display_, "_NET_WM_NAME", False)) == title_)
        return true;
    char* name = nullptr;
    const bool same = XFetchName(display_, window, &name) && name && title_ == name;
    if (name)
        XFree(name);
    return same;
}
