#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace quorbel::ui::x11 {

// A reply or event from XCB, which hands them out to be freed with free().
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, XcbFree>;
using XcbEvent = XcbPointer<xcb_generic_event_t>;

using SteadyClock = std::chrono::steady_clock;

// A connection to an X server of its own, through XCB rather than Xlib: an error about a request of ours
// (say, to a window another program destroyed) comes back on this connection instead of going to the
// process-wide Xlib error handler, which SDL leaves ending the process.
class XcbConnection {
public:
    // Null when the display (`display`, or $DISPLAY when null) cannot be reached.
    [[nodiscard]] static std::unique_ptr<XcbConnection> open(const char* display);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    // The most bytes one request may carry, with BIG-REQUESTS when the server has it.
    std::size_t maxRequestBytes() const;

    // A window that is never shown, reporting its property changes to this connection.
    [[nodiscard]] xcb_window_t makeHiddenWindow() const;

    // The next event, waiting for it until `deadline`; null at the deadline or when the connection broke.
    XcbEvent nextEvent(SteadyClock::time_point deadline) const;
    // The reply to a request of this connection (its cookie), waiting for it until `deadline`; null at the
    // deadline (the reply is then dropped when it comes), on an error, or when the connection broke.
    template <typename Reply, typename Cookie>
    XcbPointer<Reply> reply(Cookie cookie, SteadyClock::time_point deadline) const {
        return XcbPointer<Reply>(static_cast<Reply*>(awaitReply(cookie.sequence, deadline)));
    }
    // An event already read, or null without waiting.
    XcbEvent polledEvent() const { return XcbEvent(xcb_poll_for_event(connection_)); }
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

private:
    void* awaitReply(unsigned int sequence, SteadyClock::time_point deadline) const;
    // False at the deadline, before anything more came to be read.
    bool waitReadable(SteadyClock::time_point deadline) const;

    XcbConnection(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// The kind of an event without the bit that marks one sent by another client.
inline std::uint8_t eventKind(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;
}

// Answers a selection request: `property` names where the converted data was put, or XCB_ATOM_NONE when the
// request was refused.
inline void notifySelectionRequest(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                                   xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // xcb_send_event sends 32 bytes, 8 more than this event: zeros, not what lies past it.
    std::array<char, 32> bytes{};
    static_assert(sizeof notify <= bytes.size());
    std::memcpy(bytes.data(), &notify, sizeof notify);
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, bytes.data());
    xcb_flush(connection);
}

} // namespace quorbel::ui::x11
