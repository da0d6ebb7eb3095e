#include "platform/ui/x11/X11Selection.h"

#include "platform/ui/x11/SelectionReader.h"

namespace quorbel::ui::x11 {

std::unique_ptr<X11Selection> X11Selection::open(const char* display, std::string_view selection,
                                                 std::chrono::milliseconds stall) {
    std::unique_ptr<XcbConnection> reading = XcbConnection::open(display);
    if (!reading)
        return nullptr;
    const std::optional<SelectionAtoms> atoms = SelectionAtoms::intern(*reading, selection);
    if (!atoms)
        return nullptr;
    std::unique_ptr<SelectionOwner> owner =
        SelectionOwner::start(XcbConnection::open(display), selection, stall);
    if (!owner)
        return nullptr;
    return std::unique_ptr<X11Selection>(
        new X11Selection(std::move(reading), *atoms, std::move(owner), stall));
}

bool X11Selection::setText(std::string text) {
    return owner_->offer(std::move(text));
}

std::optional<std::string> X11Selection::text() {
    const std::lock_guard lock(readMutex_);
    xcb_connection_t* c = reading_->get();
    const XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    if (owner->owner == owner_->window()) {
        if (auto offered = owner_->offered())
            return *offered;
        return std::nullopt;
    }
    return SelectionReader(*reading_, atoms_, stall_).read();
}

} // namespace quorbel::ui::x11
