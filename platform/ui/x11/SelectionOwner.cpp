/*
 * Owns an X selection from a background thread with its own connection and hidden window. start
 * interns the atoms, builds the owner and launches run, which polls the connection and a wake
 * descriptor, hands events to handle and drops stalled transfers. offer, on the caller's thread,
 * parks text in pending_ and touches the stamp property; the resulting PropertyNotify brings the
 * server time at which takeSelection claims ownership and reports back through answered_. Requests
 * are answered by convert, convertEach and put, with large values sent incrementally per requestor
 * window and property. mutex_ guards pending_, offered_, takenAt_, the offer counters and
 * stopping_; transfers_ is used only on run's thread.
 */
#include "platform/ui/x11/SelectionOwner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <vector>

#include "platform/ui/x11/SelectionText.h"

namespace quorbel::ui::x11 {

namespace {

// Chunks no larger than this, however much one request could carry: a requestor holds one at a time, and
// smaller ones cost more round trips.
constexpr std::size_t kLargestChunk = std::size_t{1} << 20;
// Room in a request for its header beside the value it carries.
constexpr std::size_t kRequestHeaderRoom = 1024;
// X protocol error code BadWindow, which a requestor window that vanished during a transfer
// produces.
constexpr std::uint8_t kBadWindow = 3;

// Replaces the property's whole value; count is in items of `format` bits (bytes for 8, atoms or
// integers for 32).
void changeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    std::uint8_t format, std::size_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        static_cast<std::uint32_t>(count), data);
}

} // namespace

// Null when there is no connection, the atoms cannot be interned or the wake descriptor is not
// valid; the thread starts only once the owner is fully built.
std::unique_ptr<SelectionOwner> SelectionOwner::start(std::unique_ptr<XcbConnection> connection,
                                                      std::string_view selection,
                                                      std::chrono::milliseconds stall) {
    if (!connection)
        return nullptr;
    const std::optional<SelectionAtoms> atoms = SelectionAtoms::intern(*connection, selection);
    if (!atoms)
        return nullptr;
    std::unique_ptr<SelectionOwner> owner(new SelectionOwner(std::move(connection), *atoms, stall));
    if (!owner->wake_.valid())
        return nullptr;
    // The thread holds a raw pointer; the destructor joins it before any member is destroyed.
    owner->thread_ = std::thread([raw = owner.get()] { raw->run(); });
    return owner;
}

// E.g. a server taking 262144-byte requests gives chunks of 262144 - 1024 = 261120 bytes; a large
// one is capped at 1 MiB.
SelectionOwner::SelectionOwner(std::unique_ptr<XcbConnection> connection, const SelectionAtoms& atoms,
                               std::chrono::milliseconds stall)
    : connection_(std::move(connection)), atoms_(atoms), stall_(stall),
      chunkBytes_(std::min(kLargestChunk, connection_->maxRequestBytes() - kRequestHeaderRoom)),
      window_(connection_->makeHiddenWindow()) {}

// Setting stopping_ and raising the wake makes a poll that may wait forever return, so the join
// finishes; the window is destroyed only after the thread stops using it.
SelectionOwner::~SelectionOwner() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.raise();
    if (thread_.joinable())
        thread_.join();
    xcb_destroy_window(connection_->get(), window_);
    xcb_flush(connection_->get());
}

// True only when the thread answered this offer within stall_ and the latest answer took the
// selection; a newer offer replaces text still pending.
bool SelectionOwner::offer(std::string text) {
    std::unique_lock lock(mutex_);
    if (stopping_)
        return false;
    pending_ = std::make_shared<const std::string>(std::move(text));
    // `asked` counts this offer; takeSelection answers every offer up to the count it read, so one
    // ownership can answer several queued offers.
    const std::uint64_t asked = ++offersAsked_;
    // The selection is taken at the server's time, which a change to a property of ours brings back.
    xcb_change_property(connection_->get(), XCB_PROP_MODE_APPEND, window_, atoms_.stampProperty,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(connection_->get());
    // Writing may have read events the thread has not seen yet.
    wake_.raise();
    // Ends when the thread's answer reaches this offer or after stall_, whichever comes first; a
    // timeout returns false.
    answered_.wait_for(lock, stall_, [&] { return offersAnswered_ >= asked; });
    return offersAnswered_ >= asked && lastOfferTaken_;
}

// The text currently owned, or null when the selection was never taken, was lost to another owner
// or the connection broke.
std::shared_ptr<const std::string> SelectionOwner::offered() const {
    const std::lock_guard lock(mutex_);
    return offered_;
}

void SelectionOwner::run() {
    xcb_connection_t* c = connection_->get();
    // Each pass checks stopping_, drains events, quits on a broken connection, expires transfers
    // and flushes before sleeping in poll.
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        while (const XcbEvent event = connection_->polledEvent())
            handle(*event);
        if (connection_->broken())
            break;
        dropExpiredTransfers();
        xcb_flush(c);
        int timeout = -1;
        // Sleeps until the earliest transfer deadline, rounded up and clamped to 0..60000 ms: a
        // deadline 1.2 ms away waits 2 ms, one already past returns at once; without transfers it
        // waits for input alone.
        if (const auto deadline = nextDeadline())
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count(), 0,
                60'000));
        std::array<pollfd, 2> waiting{
            {{connection_->fileDescriptor(), POLLIN, 0}, {wake_.descriptor(), POLLIN, 0}}};
        // An interrupted poll just starts another pass; any other failure ends the thread.
        if (::poll(waiting.data(), waiting.size(), timeout) < 0 && errno != EINTR)
            break;
        // Cleared once it fired, so the next poll blocks again.
        if (waiting[1].revents & POLLIN)
            wake_.clear();
    }
    // The connection is gone: no offer can be answered any more.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    offersAnswered_ = offersAsked_;
    lastOfferTaken_ = false;
    offered_.reset();
    answered_.notify_all();
}

void SelectionOwner::handle(const xcb_generic_event_t& event) {
    switch (eventKind(event)) {
    // Kind 0 is an error reply rather than an event.
    case 0: {
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        // A requestor window gone mid-transfer: its transfers are dropped without waiting for
        // their deadline.
        if (error.error_code == kBadWindow)
            std::erase_if(transfers_, [&](const auto& t) { return t.first.first == error.resource_id; });
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // The stamp touched by offer carries the time to take the selection at; any other deletion
        // may be a requestor consuming a chunk, and sendNextChunk ignores keys with no transfer.
        if (change.window == window_ && change.atom == atoms_.stampProperty &&
            change.state == XCB_PROPERTY_NEW_VALUE)
            takeSelection(change.time);
        else if (change.state == XCB_PROPERTY_DELETE)
            sendNextChunk({change.window, change.atom});
        break;
    }
    case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        const std::lock_guard lock(mutex_);
        // A clear timed before the current ownership belongs to an earlier one and is ignored.
        if (clear.owner == window_ && clear.selection == atoms_.selection && clear.time >= takenAt_)
            offered_.reset(); // transfers under way still finish with the text they hold
        break;
    }
    default:
        break;
    }
}

// Moving pending_ out means a second stamp notification finds nothing and returns; the answer
// covers the offers counted at that moment.
void SelectionOwner::takeSelection(xcb_timestamp_t time) {
    std::shared_ptr<const std::string> text;
    std::uint64_t asked = 0;
    {
        const std::lock_guard lock(mutex_);
        text = std::move(pending_);
        asked = offersAsked_;
    }
    if (!text)
        return;
    xcb_connection_t* c = connection_->get();
    xcb_set_selection_owner(c, window_, atoms_.selection, time);
    // The server ignores a set timed before the current owner's; asking the owner back confirms
    // whether the claim took effect.
    const XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.selection), nullptr));
    const bool taken = owner && owner->owner == window_;
    {
        const std::lock_guard lock(mutex_);
        offered_ = taken ? std::move(text) : nullptr;
        if (taken)
            takenAt_ = time;
        lastOfferTaken_ = taken;
        offersAnswered_ = asked;
    }
    answered_.notify_all();
}

// Works from a snapshot of the text and time, so converting and writing to the requestor happen
// without holding mutex_.
void SelectionOwner::answer(const xcb_selection_request_event_t& request) {
    std::shared_ptr<const std::string> text;
    xcb_timestamp_t since = XCB_CURRENT_TIME;
    {
        const std::lock_guard lock(mutex_);
        text = offered_;
        since = takenAt_;
    }
    // A requestor from before the ICCCM names no property: the target is its name.
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool converted = false;
    // Requests timed before ownership was taken are refused, as are requests for another selection
    // or owner.
    if (text && request.owner == window_ && request.selection == atoms_.selection &&
        (request.time == XCB_CURRENT_TIME || request.time >= since)) {
        if (request.target == atoms_.multiple)
            converted = request.property != XCB_ATOM_NONE && convertEach(request.requestor, property, text);
        else
            converted = convert(request.requestor, request.target, property, text);
    }
    // Every request is answered; a None property tells the requestor it was refused.
    notifySelectionRequest(connection_->get(), request, converted ? property : xcb_atom_t{XCB_ATOM_NONE});
}

// False for any target not listed in TARGETS; TEXT is answered as UTF8_STRING, STRING with the
// text converted to Latin-1.
bool SelectionOwner::convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                             const std::shared_ptr<const std::string>& text) {
    xcb_connection_t* c = connection_->get();
    if (target == atoms_.targets) {
        const std::array<xcb_atom_t, 7> targets{atoms_.targets,    atoms_.multiple,  atoms_.timestamp,
                                                atoms_.utf8String, atoms_.plainUtf8, atoms_.text,
                                                XCB_ATOM_STRING};
        changeProperty(c, requestor, property, XCB_ATOM_ATOM, 32, targets.size(), targets.data());
    } else if (target == atoms_.timestamp) {
        xcb_timestamp_t since = XCB_CURRENT_TIME;
        {
            const std::lock_guard lock(mutex_);
            since = takenAt_;
        }
        // TIMESTAMP reports the time ownership was taken.
        changeProperty(c, requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
    } else if (target == atoms_.utf8String || target == atoms_.text) {
        put(requestor, property, atoms_.utf8String, text);
    } else if (target == atoms_.plainUtf8) {
        put(requestor, property, atoms_.plainUtf8, text);
    } else if (target == XCB_ATOM_STRING) {
        put(requestor, property, XCB_ATOM_STRING, std::make_shared<const std::string>(latin1FromUtf8(*text)));
    } else {
        return false;
    }
    return true;
}

// The requestor's property holds (target, property) pairs; a target not converted is replaced by None.
bool SelectionOwner::convertEach(xcb_window_t requestor, xcb_atom_t property,
                                 const std::shared_ptr<const std::string>& text) {
    xcb_connection_t* c = connection_->get();
    // Reads the whole property; the length argument is in 4-byte units.
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the atom count; an odd count loses its
    // last atom, e.g. 5 atoms make 2 pairs.
    std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply.get()) / 4);
    pairs.resize(pairs.size() / 2 * 2);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        // A nested MULTIPLE and a pair without a property are refused.
        const bool converted = pairs[i] != atoms_.multiple && pairs[i + 1] != XCB_ATOM_NONE &&
                               convert(requestor, pairs[i], pairs[i + 1], text);
        if (!converted)
            pairs[i] = XCB_ATOM_NONE;
    }
    // Written back as ATOM_PAIR, trimmed to whole pairs, with refused targets set to None.
    changeProperty(c, requestor, property, atoms_.atomPair, 32, pairs.size(), pairs.data());
    return true;
}

void SelectionOwner::put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                         std::shared_ptr<const std::string> bytes) {
    xcb_connection_t* c = connection_->get();
    // A value within one chunk is written at once; a larger one is announced with INCR carrying
    // its size, capped at UINT32_MAX, and sent chunk by chunk as the requestor deletes the
    // property.
    if (bytes->size() <= chunkBytes_) {
        changeProperty(c, requestor, property, type, 8, bytes->size(), bytes->data());
        return;
    }
    // In chunks: each written once the requestor deleted the last, which it is watched for.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes->size(), UINT32_MAX));
    changeProperty(c, requestor, property, atoms_.incr, 32, 1, &size);
    // Keyed by requestor and property, so a second large request to the same pair replaces the
    // earlier transfer; the deadline starts at stall_ from now.
    transfers_[{requestor, property}] = Transfer{type, std::move(bytes), 0, SteadyClock::now() + stall_};
}

// E.g. 2.5 MiB with 1 MiB chunks goes out as 1 MiB, 1 MiB, 0.5 MiB, then the empty chunk that ends
// it; each chunk renews the deadline.
void SelectionOwner::sendNextChunk(const TransferKey& key) {
    const auto found = transfers_.find(key);
    if (found == transfers_.end())
        return;
    Transfer& transfer = found->second;
    const std::size_t left = transfer.bytes->size() - transfer.sent;
    const std::size_t count = std::min(left, chunkBytes_);
    changeProperty(connection_->get(), key.first, key.second, transfer.type, 8, count,
                   transfer.bytes->data() + transfer.sent);
    // The empty chunk after the last ends the transfer.
    if (count == 0) {
        endTransfer(key);
        return;
    }
    transfer.sent += count;
    transfer.deadline = SteadyClock::now() + stall_;
}

// The requestor's property events stop being watched only when no other transfer to that window
// remains.
void SelectionOwner::endTransfer(const TransferKey& key) {
    transfers_.erase(key);
    const bool watched = std::any_of(transfers_.begin(), transfers_.end(),
                                     [&](const auto& t) { return t.first.first == key.first; });
    if (!watched) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection_->get(), key.first, XCB_CW_EVENT_MASK, &none);
    }
}

void SelectionOwner::dropExpiredTransfers() {
    const auto now = SteadyClock::now();
    // Keys are gathered first because endTransfer erases from transfers_.
    std::vector<TransferKey> expired;
    for (const auto& [key, transfer] : transfers_)
        if (transfer.deadline <= now)
            expired.push_back(key);
    for (const TransferKey& key : expired)
        endTransfer(key);
}

// The earliest deadline of all transfers, or nullopt when none is under way.
std::optional<SteadyClock::time_point> SelectionOwner::nextDeadline() const {
    std::optional<SteadyClock::time_point> next;
    for (const auto& [key, transfer] : transfers_)
        if (!next || transfer.deadline < *next)
            next = transfer.deadline;
    return next;
}

} // namespace quorbel::ui::x11
