/*
 * Opens XCB connections and waits on them with deadlines. nextEvent and awaitReply first take what
 * XCB has already read, and otherwise sleep in waitReadable until the socket has data or the
 * deadline passes. Waiting happens in poll rather than in XCB's blocking calls, so each wait ends
 * at its deadline or when the connection breaks.
 */
#include "platform/ui/x11/XcbConnection.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <xcb/xcbext.h>

namespace quorbel::ui::x11 {

std::unique_ptr<XcbConnection> XcbConnection::open(const char* display) {
    int screenNumber = 0;
    // xcb_connect hands back a connection object even on failure, and that object still has to be
    // freed with xcb_disconnect.
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen the display names; a number past the server's screens makes the open
    // fail.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // Asked once here, so that later requests never wait on it.
    xcb_prefetch_maximum_request_length(connection);
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screens.data->root));
}

XcbConnection::~XcbConnection() {
    xcb_disconnect(connection_);
}

std::size_t XcbConnection::maxRequestBytes() const {
    // XCB gives this length in 4-byte units.
    return static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
}

xcb_window_t XcbConnection::makeHiddenWindow() const {
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only 1x1 window on the root at -1,-1, never mapped, which reports only property
    // changes.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
    return window;
}

XcbEvent XcbConnection::nextEvent(SteadyClock::time_point deadline) const {
    for (;;) {
        // Not even one already read once the deadline passed: a flood of events cannot hold the caller.
        if (SteadyClock::now() >= deadline)
            return nullptr;
        if (XcbEvent event = polledEvent())
            return event;
        if (broken() || !waitReadable(deadline))
            return nullptr;
    }
}

void* XcbConnection::awaitReply(unsigned int sequence, SteadyClock::time_point deadline) const {
    xcb_flush(connection_);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A nonzero return means the request is settled, by either a reply or an error; the error
        // is freed, so an error yields null.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
            std::free(error);
            return reply;
        }
        if (!waitReadable(deadline)) {
            // XCB drops the reply when it arrives, instead of keeping it queued for a sequence no
            // one asks for again.
            xcb_discard_reply(connection_, sequence);
            return nullptr;
        }
    }
}

bool XcbConnection::waitReadable(SteadyClock::time_point deadline) const {
    // Rounded up, so 0.3 ms left waits 1 ms instead of returning at once and spinning.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0)
        return false;
    pollfd waiting{fileDescriptor(), POLLIN, 0};
    // Capped at 60 s to fit poll's int timeout. A timeout or EINTR returns true, and the caller's
    // loop then checks XCB again and meets the deadline.
    return ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60'000))) >= 0 || errno == EINTR;
}

} // namespace quorbel::ui::x11
