#pragma once

#include <optional>
#include <string_view>

#include <xcb/xcb.h>

#include "platform/ui/x11/XcbConnection.h"

namespace quorbel::ui::x11 {

// The atoms a text selection is handed over with, on one connection.
struct SelectionAtoms {
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t multiple = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    xcb_atom_t atomPair = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t text = XCB_ATOM_NONE;
    xcb_atom_t plainUtf8 = XCB_ATOM_NONE;        // text/plain;charset=utf-8, as toolkits also name UTF-8 text
    xcb_atom_t transferProperty = XCB_ATOM_NONE; // where this process has text handed to it
    xcb_atom_t stampProperty = XCB_ATOM_NONE;    // touched to learn the server's time

    // Nullopt when the server could not be asked for them.
    [[nodiscard]] static std::optional<SelectionAtoms> intern(const XcbConnection& connection,
                                                              std::string_view selection);
};

} // namespace quorbel::ui::x11
