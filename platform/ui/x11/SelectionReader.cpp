/*
 * Reads another program's selection on the caller's thread. read makes a fresh hidden window, then
 * asks for UTF8_STRING, STRING and TEXT in turn, stopping at the first conversion the owner does
 * not refuse. convert sends the request and waits for the matching SelectionNotify, then takes the
 * value from the property with takeProperty, which deletes it. The value is decoded directly, or
 * handed to readIncrementally when its type is INCR. Every wait is bounded by stepDeadline, so
 * each step gets `stall` but all of them together end at the overall deadline.
 */
#include "platform/ui/x11/SelectionReader.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/x11/SelectionText.h"

namespace quorbel::ui::x11 {

namespace {

// What a property holds, read and deleted in one request.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
};

std::optional<Property> takeProperty(const XcbConnection& connection, xcb_window_t window, xcb_atom_t atom,
                                     SteadyClock::time_point deadline) {
    // Asked for all of it (the length counts 32-bit units), so that it is deleted once read.
    const auto reply = connection.reply<xcb_get_property_reply_t>(
        xcb_get_property(connection.get(), 1, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        deadline);
    // The server deletes the property only when the whole value was returned, so a reply with
    // bytes left over counts as a failure rather than a partial value.
    if (!reply || reply->bytes_after != 0)
        return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return Property{reply->type, reply->format, std::string(data, length)};
}

// Destroys the window a transfer was made to when the read ends; what arrives for it later is ignored.
class TransferWindow {
public:
    explicit TransferWindow(const XcbConnection& connection)
        : connection_(connection), window_(connection.makeHiddenWindow()) {}
    ~TransferWindow() {
        xcb_destroy_window(connection_.get(), window_);
        xcb_flush(connection_.get());
    }
    TransferWindow(const TransferWindow&) = delete;
    TransferWindow& operator=(const TransferWindow&) = delete;
    xcb_window_t get() const { return window_; }

private:
    const XcbConnection& connection_;
    xcb_window_t window_;
};

} // namespace

std::optional<std::string> SelectionReader::read() const {
    const TransferWindow window(connection_);
    // A conversion that failed rather than was refused (timeout, broken connection, unreadable
    // property) ends the read with nullopt instead of trying the next target; only a refusal moves
    // on.
    for (const xcb_atom_t target : {atoms_.utf8String, xcb_atom_t{XCB_ATOM_STRING}, atoms_.text}) {
        Conversion conversion = convert(window.get(), target);
        if (!conversion.refused)
            return std::move(conversion.text);
    }
    return std::nullopt;
}

SelectionReader::Conversion SelectionReader::convert(xcb_window_t window, xcb_atom_t target) const {
    xcb_connection_t* c = connection_.get();
    // The owner is asked to put the value into transferProperty of our own window; its answer
    // comes back as a SelectionNotify event on this connection.
    xcb_convert_selection(c, window, atoms_.selection, target, atoms_.transferProperty, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto deadline = stepDeadline();
    for (;;) {
        const XcbEvent event = connection_.nextEvent(deadline);
        if (!event)
            return {};
        // Property notifications for the window, and any other events, are skipped while the
        // answer is awaited.
        if (eventKind(*event) != XCB_SELECTION_NOTIFY)
            continue;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
        // A notify for a window of an earlier read, or for another selection, is not the answer to
        // this request.
        if (notify.requestor != window || notify.selection != atoms_.selection)
            continue;
        if (notify.property == XCB_ATOM_NONE)
            return {true, std::nullopt};
        std::optional<Property> property = takeProperty(connection_, window, notify.property, stepDeadline());
        if (!property)
            return {};
        // Deleting the INCR property, which takeProperty already did, is what lets the owner send
        // its first chunk; the property's 32-bit value is the size hint, left 0 when absent.
        if (property->type == atoms_.incr) {
            std::uint32_t size = 0;
            if (property->format == 32 && property->bytes.size() >= sizeof size)
                std::copy_n(property->bytes.data(), sizeof size, reinterpret_cast<char*>(&size));
            return {false, readIncrementally(window, size)};
        }
        // Only 8-bit data is taken as text; anything else counts as a failure, not a refusal.
        if (property->format != 8)
            return {};
        return {false, decoded(property->type, std::move(property->bytes))};
    }
}

// The owner writes each chunk once the last was deleted, and an empty one at the end.
std::optional<std::string> SelectionReader::readIncrementally(xcb_window_t window,
                                                              std::size_t sizeHint) const {
    std::string bytes;
    // The owner's size is a lower bound; a wild one is not reserved ahead.
    bytes.reserve(std::min<std::size_t>(sizeHint, std::size_t{1} << 28));
    xcb_atom_t type = XCB_ATOM_NONE;
    auto deadline = stepDeadline();
    for (;;) {
        const XcbEvent event = connection_.nextEvent(deadline);
        if (!event)
            return std::nullopt;
        if (eventKind(*event) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
        // Only a new value of our transfer property is a chunk; the deletions our own reads cause
        // also arrive as PROPERTY_NOTIFY, with state Delete, and are skipped here.
        if (change.window != window || change.atom != atoms_.transferProperty ||
            change.state != XCB_PROPERTY_NEW_VALUE)
            continue;
        std::optional<Property> chunk =
            takeProperty(connection_, window, atoms_.transferProperty, stepDeadline());
        if (!chunk || (chunk->format != 8 && !chunk->bytes.empty()))
            return std::nullopt;
        // An empty chunk ends the transfer; if nothing came before it, the result is an empty
        // string whatever the type, since no chunk carried one.
        if (chunk->bytes.empty())
            return bytes.empty() ? std::string() : decoded(type, std::move(bytes));
        // The type is taken from the first chunk that carries data.
        if (type == XCB_ATOM_NONE)
            type = chunk->type;
        bytes += chunk->bytes;
        // Each chunk gives the owner a fresh `stall` for the next, but never past the overall
        // deadline.
        deadline = stepDeadline();
    }
}

std::optional<std::string> SelectionReader::decoded(xcb_atom_t type, std::string bytes) const {
    // plainUtf8 passes through as UTF-8 just like UTF8_STRING; a TEXT answer is used only when the
    // owner labelled it with one of these types.
    if (type == atoms_.utf8String || type == atoms_.plainUtf8)
        return bytes;
    if (type == XCB_ATOM_STRING)
        return utf8FromLatin1(bytes);
    return std::nullopt;
}

} // namespace quorbel::ui::x11
