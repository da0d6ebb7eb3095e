/*
 * Pairs a SelectionOwner, which serves what setText offers, with a reading connection. On that
 * connection text() asks who owns the selection and, when it is another program, runs a
 * SelectionReader within the read limit.
 */
#include "platform/ui/x11/X11Selection.h"

#include <algorithm>

#include "platform/ui/x11/SelectionReader.h"

namespace quorbel::ui::x11 {

std::unique_ptr<X11Selection> X11Selection::open(const char* display, std::string_view selection,
                                                 std::chrono::milliseconds stall,
                                                 std::chrono::milliseconds readLimit) {
    std::unique_ptr<XcbConnection> reading = XcbConnection::open(display);
    if (!reading)
        return nullptr;
    const std::optional<SelectionAtoms> atoms = SelectionAtoms::intern(*reading, selection);
    if (!atoms)
        return nullptr;
    // The owner gets a connection of its own, separate from the reading one, so its thread and the
    // reader never share a connection.
    std::unique_ptr<SelectionOwner> owner =
        SelectionOwner::start(XcbConnection::open(display), selection, stall);
    if (!owner)
        return nullptr;
    return std::unique_ptr<X11Selection>(
        new X11Selection(std::move(reading), *atoms, std::move(owner), stall, readLimit));
}

bool X11Selection::setText(std::string text) {
    return owner_->offer(std::move(text));
}

std::optional<std::string> X11Selection::text() {
    const auto deadline = SteadyClock::now() + readLimit_;
    // Waits for a read already in progress only until this call's own deadline, so a queued read
    // still ends within readLimit.
    const std::unique_lock lock(readMutex_, deadline);
    if (!lock)
        return std::nullopt;
    xcb_connection_t* c = reading_->get();
    const auto owner = reading_->reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(c, atoms_.selection), std::min(SteadyClock::now() + stall_, deadline));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // When this process holds the selection, the text comes straight from the owner object, with
    // no request through the server.
    if (owner->owner == owner_->window()) {
        if (auto offered = owner_->offered())
            return *offered;
        return std::nullopt;
    }
    return SelectionReader(*reading_, atoms_, stall_, deadline).read();
}

} // namespace quorbel::ui::x11
