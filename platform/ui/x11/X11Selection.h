#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/x11/SelectionAtoms.h"
#include "platform/ui/x11/SelectionOwner.h"
#include "platform/ui/x11/XcbConnection.h"

namespace quorbel::ui::x11 {

// An X selection (the CLIPBOARD unless named otherwise) for text, through connections of its own: one on
// which a thread holds what this process offered and serves it, and one a read waits on.
class X11Selection {
public:
    // How long a conversion or a chunked transfer may go without a step before it fails.
    static constexpr std::chrono::milliseconds kDefaultStall{3000};
    // How long reading another program's text may take in all, however it steps, before it gives nothing.
    static constexpr std::chrono::milliseconds kDefaultReadLimit{5000};

    // Null when the display (`display`, or $DISPLAY when null) cannot be used.
    [[nodiscard]] static std::unique_ptr<X11Selection>
    open(const char* display, std::string_view selection = "CLIPBOARD",
         std::chrono::milliseconds stall = kDefaultStall,
         std::chrono::milliseconds readLimit = kDefaultReadLimit);

    // Takes the selection for `text`; false when the server did not give it.
    [[nodiscard]] bool setText(std::string text);
    // The selection's text: this process's own without a transfer while it holds it, else what the owner
    // hands over, waited for at most `readLimit` from the call. Nullopt when there is no owner, it has no
    // text, or the transfer failed, stalled or did not end in time.
    [[nodiscard]] std::optional<std::string> text();

private:
    X11Selection(std::unique_ptr<XcbConnection> reading, const SelectionAtoms& atoms,
                 std::unique_ptr<SelectionOwner> owner, std::chrono::milliseconds stall,
                 std::chrono::milliseconds readLimit)
        : reading_(std::move(reading)), atoms_(atoms), owner_(std::move(owner)), stall_(stall),
          readLimit_(readLimit) {}

    std::timed_mutex readMutex_;
    std::unique_ptr<XcbConnection> reading_;
    SelectionAtoms atoms_;
    std::unique_ptr<SelectionOwner> owner_;
    std::chrono::milliseconds stall_;
    std::chrono::milliseconds readLimit_;
};

} // namespace quorbel::ui::x11
