#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "platform/ui/x11/SelectionAtoms.h"
#include "platform/ui/x11/XcbConnection.h"

namespace quorbel::ui::x11 {

// Asks the owner of a selection for its text and waits for it on the caller's thread: UTF-8 (else Latin-1
// STRING, else TEXT), handed over whole or in chunks (INCR) of any number, by a deadline for all of it.
class SelectionReader {
public:
    SelectionReader(const XcbConnection& connection, const SelectionAtoms& atoms,
                    std::chrono::milliseconds stall, SteadyClock::time_point deadline)
        : connection_(connection), atoms_(atoms), stall_(stall), deadline_(deadline) {}

    // The owner's text; nullopt when it offers none, when a conversion or a transfer fails or goes `stall`
    // without a step, or when not all of it came by the deadline.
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
    // Until when the step starting now may wait.
    SteadyClock::time_point stepDeadline() const { return std::min(SteadyClock::now() + stall_, deadline_); }

    const XcbConnection& connection_;
    const SelectionAtoms& atoms_;
    std::chrono::milliseconds stall_;
    SteadyClock::time_point deadline_;
};

} // namespace quorbel::ui::x11
