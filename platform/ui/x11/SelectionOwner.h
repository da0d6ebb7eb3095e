#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/ui/x11/SelectionAtoms.h"
#include "platform/ui/x11/WakeSignal.h"
#include "platform/ui/x11/XcbConnection.h"

namespace quorbel::ui::x11 {

// Holds a selection for this process's text and hands it to every program that asks, on a connection and a
// thread of its own, so that it answers while the app is busy and SDL's events are left alone. It gives the
// text as UTF8_STRING (also for TEXT and text/plain;charset=utf-8) or Latin-1 STRING, names its targets
// (TARGETS), the time it took the selection (TIMESTAMP), and converts to several at once (MULTIPLE). Text too
// large for one request goes in chunks (INCR); a requestor that stops taking them is dropped after `stall`.
class SelectionOwner {
public:
    // Null when the connection's atoms cannot be had.
    [[nodiscard]] static std::unique_ptr<SelectionOwner> start(std::unique_ptr<XcbConnection> connection,
                                                               std::string_view selection,
                                                               std::chrono::milliseconds stall);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the selection for `text`, waiting for the server; false when it was not had.
    [[nodiscard]] bool offer(std::string text);
    // The text offered, while this holds the selection as far as it has heard.
    std::shared_ptr<const std::string> offered() const;
    xcb_window_t window() const { return window_; }

private:
    // A text handed over in chunks to the property `property` of window `requestor`.
    struct Transfer {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::shared_ptr<const std::string> bytes;
        std::size_t sent = 0;
        SteadyClock::time_point deadline;
    };
    using TransferKey = std::pair<xcb_window_t, xcb_atom_t>;

    SelectionOwner(std::unique_ptr<XcbConnection> connection, const SelectionAtoms& atoms,
                   std::chrono::milliseconds stall);
    void run();
    void handle(const xcb_generic_event_t& event);
    void takeSelection(xcb_timestamp_t time);
    void answer(const xcb_selection_request_event_t& request);
    // Puts the selection's value as `target` in `property` of `requestor`; false for a target not served.
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                 const std::shared_ptr<const std::string>& text);
    bool convertEach(xcb_window_t requestor, xcb_atom_t property,
                     const std::shared_ptr<const std::string>& text);
    void put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
             std::shared_ptr<const std::string> bytes);
    void sendNextChunk(const TransferKey& key);
    void endTransfer(const TransferKey& key);
    void dropExpiredTransfers();
    std::optional<SteadyClock::time_point> nextDeadline() const;

    std::unique_ptr<XcbConnection> connection_;
    SelectionAtoms atoms_;
    std::chrono::milliseconds stall_;
    std::size_t chunkBytes_;
    xcb_window_t window_;
    WakeSignal wake_;

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool stopping_ = false;
    std::shared_ptr<const std::string> pending_; // to be offered once the server's time is known
    std::uint64_t offersAsked_ = 0;
    std::uint64_t offersAnswered_ = 0;
    bool lastOfferTaken_ = false;
    std::shared_ptr<const std::string> offered_;
    xcb_timestamp_t takenAt_ = XCB_CURRENT_TIME;

    std::map<TransferKey, Transfer> transfers_; // the thread's own
    std::thread thread_;
};

} // namespace quorbel::ui::x11
