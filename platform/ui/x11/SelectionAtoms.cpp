/*
 * Interns the selection's own name and the ten fixed names its handover uses, all on one
 * connection, filling one SelectionAtoms field for each name.
 */
#include "platform/ui/x11/SelectionAtoms.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quorbel::ui::x11 {

std::optional<SelectionAtoms> SelectionAtoms::intern(const XcbConnection& connection,
                                                     std::string_view selection) {
    SelectionAtoms atoms;
    // Each entry pairs the field that receives an atom with the name it is interned under; the
    // first name is the caller's selection.
    const std::array<std::pair<xcb_atom_t*, std::string_view>, 11> names{{
        {&atoms.selection, selection},
        {&atoms.targets, "TARGETS"},
        {&atoms.multiple, "MULTIPLE"},
        {&atoms.timestamp, "TIMESTAMP"},
        {&atoms.atomPair, "ATOM_PAIR"},
        {&atoms.incr, "INCR"},
        {&atoms.utf8String, "UTF8_STRING"},
        {&atoms.text, "TEXT"},
        {&atoms.plainUtf8, "text/plain;charset=utf-8"},
        {&atoms.transferProperty, "QUORBEL_SELECTION"},
        {&atoms.stampProperty, "QUORBEL_TIMESTAMP"},
    }};
    // All asked at once, then all answers read: one round trip.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies;
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection.get(), 0, static_cast<std::uint16_t>(names[i].second.size()),
                                     names[i].second.data());
    // A missing reply fails the whole set, but the loop still reads every reply, so no cookie is
    // left unanswered.
    bool complete = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const XcbPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection.get(), cookies[i], nullptr));
        if (!reply)
            complete = false;
        else
            *names[i].first = reply->atom;
    }
    if (!complete)
        return std::nullopt;
    return atoms;
}

} // namespace quorbel::ui::x11
