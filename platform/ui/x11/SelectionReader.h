#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/ui/x11/SelectionAtoms.h"
#include "platform/ui/x11/XcbConnection.h"

namespace quorbel::ui::x11 {

// Asks the owner of a selection for its text and waits for it on the caller's thread: UTF-8 (else Latin-1
// STRING, else TEXT), handed over whole or in chunks (INCR) of any number.
class SelectionReader {
public:
    SelectionReader(const XcbConnection& connection, const SelectionAtoms& atoms,
                    std::chrono::milliseconds stall)
        : connection_(connection), atoms_(atoms), stall_(stall) {}

    // The owner's text; nullopt when it offers none, or when a conversion or a transfer fails or goes
    // `stall` without a step.
    [[nodiscard]] std::optional<std::string> read() const;

private:
    struct Conversion {
        bool refused = false;
        std::optional<std::string> text;
    };
    Conversion convert(xcb_window_t window, xcb_atom_t target) const;
    std::optional<std::string> readIncrementally(xcb_window_t window, std::size_t sizeHint) const;
    // The property's value as UTF-8 by its type, or nullopt for a type that is not text.
    std::optional<std::string> decoded(xcb_atom_t type, std::string bytes) const;

    const XcbConnection& connection_;
    const SelectionAtoms& atoms_;
    std::chrono::milliseconds stall_;
};

} // namespace quorbel::ui::x11
