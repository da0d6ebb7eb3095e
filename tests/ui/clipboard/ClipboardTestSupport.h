#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../App/PrivateDisplay.h"
#include "platform/ui/x11/SelectionAtoms.h"
#include "platform/ui/x11/XcbConnection.h"

extern char** environ;

namespace quorbel::ui::cliptest {

using namespace std::chrono_literals;
using x11::SteadyClock;

// The X server every test of this binary runs on, named in $DISPLAY before any of them starts.
inline std::string& displayName() {
    static std::string name;
    return name;
}

class PrivateDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<apptest::PrivateDisplay>();
        displayName() = display_->name();
        if (!displayName().empty())
            setenv("DISPLAY", displayName().c_str(), 1);
    }
    void TearDown() override { display_.reset(); }

private:
    std::unique_ptr<apptest::PrivateDisplay> display_;
};

// Bytes of text at least `size` long, mixing Hebrew with vowel points, Latin with accents, an emoji and
// numbered lines, so that a chunk lost, doubled or cut inside a character shows.
inline std::string mixedText(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    for (std::size_t line = 0; text.size() < size; ++line)
        text += std::to_string(line) + " שָׁלוֹם עולם grüße 🙂 text\n";
    return text;
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string temporaryFile(const std::string& bytes) {
    std::string path = ::testing::TempDir() + "clip-XXXXXX";
    const int descriptor = mkstemp(path.data());
    if (descriptor >= 0) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const auto n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        ::close(descriptor);
    }
    return path;
}

// The window owning the CLIPBOARD now, as the server says.
inline xcb_window_t clipboardOwner(const x11::XcbConnection& connection, xcb_atom_t clipboard) {
    xcb_connection_t* c = connection.get();
    const x11::XcbPointer<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// xclip on the tests' display: ended (if still running) when this goes.
class Xclip {
public:
    // Offers the bytes of `path` on the CLIPBOARD as `target`, in the foreground, until another program
    // takes it.
    static std::unique_ptr<Xclip> offering(const std::string& path, const std::string& target) {
        return std::unique_ptr<Xclip>(new Xclip({"-i", "-t", target, path}, "/dev/null", "/dev/null"));
    }
    // Writes the CLIPBOARD's value as `target` into `path`, then ends.
    static std::unique_ptr<Xclip> printing(const std::string& target, const std::string& path) {
        return std::unique_ptr<Xclip>(new Xclip({"-o", "-t", target}, "/dev/null", path));
    }
    ~Xclip() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // True once it ended with status 0 before the deadline.
    bool succeeded(std::chrono::milliseconds limit = 60s) {
        int status = 0;
        exited_ = waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        return exited_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    Xclip(std::vector<std::string> arguments, const std::string& input, const std::string& output) {
        std::vector<std::string> words{"xclip",      "-display",  displayName(),
                                       "-selection", "clipboard", "-quiet"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "xclip", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    pid_t pid_ = 0;
    bool exited_ = false;
};

// Starts xclip offering `text` as `target` and waits until it holds the CLIPBOARD.
inline std::unique_ptr<Xclip> offerWithXclip(const std::string& text,
                                             const std::string& target = "UTF8_STRING") {
    const auto connection = x11::XcbConnection::open(displayName().c_str());
    if (!connection)
        return nullptr;
    const auto atoms = x11::SelectionAtoms::intern(*connection, "CLIPBOARD");
    if (!atoms)
        return nullptr;
    const xcb_window_t before = clipboardOwner(*connection, atoms->selection);
    auto xclip = Xclip::offering(temporaryFile(text), target);
    if (!xclip->started() || !waitUntil([&] {
            const xcb_window_t now = clipboardOwner(*connection, atoms->selection);
            return now != XCB_WINDOW_NONE && now != before;
        }))
        return nullptr;
    return xclip;
}

// An owner of the CLIPBOARD that fails in one of the ways a real one can, on a thread of its own.
class FailingOwner {
public:
    enum class Failure {
        neverAnswers,         // the request is never answered
        startsChunksAndStops, // INCR is announced, no chunk follows
        stopsAfterAChunk,     // one chunk comes, then nothing
        vanishesMidTransfer,  // one chunk comes, then its connection closes
        slowButSteady,        // 20 chunks, each step 0.5 s after the last: always in time, 10 s in all
        dribbles,             // a byte every 2.5 s, 12 of them
        stopsThenDies,        // answers and sends one chunk, each 2.5 s late, stops, and closes 1 s later
        refusesSlowly,        // refuses each target 2.5 s late (UTF-8, Latin-1 and TEXT in turn: 7.5 s)
        grabsTheServer,       // answers 2.5 s late, then holds the server: no request of another is served
    };

    explicit FailingOwner(Failure failure) : failure_(failure) {
        connection_ = x11::XcbConnection::open(displayName().c_str());
        if (!connection_)
            return;
        atoms_ = x11::SelectionAtoms::intern(*connection_, "CLIPBOARD");
        if (!atoms_)
            return;
        window_ = connection_->makeHiddenWindow();
        xcb_set_selection_owner(connection_->get(), window_, atoms_->selection, XCB_CURRENT_TIME);
        owns_ = clipboardOwner(*connection_, atoms_->selection) == window_;
        if (owns_)
            thread_ = std::thread([this] { run(); });
    }
    ~FailingOwner() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool owns() const { return owns_; }

private:
    // How it hands its text over: each step (an answer, every chunk) `pause` after the requestor is ready.
    struct Pace {
        std::chrono::milliseconds pause{0};
        std::size_t chunkBytes = 1000;
        std::size_t chunks = 0;
        bool ends = false; // the empty chunk that ends a transfer follows the last
        std::optional<std::chrono::milliseconds> closesAfter; // its connection, after the last chunk
    };
    static Pace paceOf(Failure failure) {
        switch (failure) {
        case Failure::neverAnswers:
        case Failure::startsChunksAndStops:
            return {};
        case Failure::stopsAfterAChunk:
            return {0ms, 1000, 1, false, std::nullopt};
        case Failure::vanishesMidTransfer:
            return {0ms, 1000, 1, false, 0ms};
        case Failure::slowButSteady:
            return {500ms, 1000, 20, true, std::nullopt};
        case Failure::dribbles:
            return {2500ms, 1, 12, true, std::nullopt};
        case Failure::stopsThenDies:
            return {2500ms, 1000, 1, false, 1000ms};
        case Failure::refusesSlowly:
        case Failure::grabsTheServer:
            return {2500ms, 1000, 0, false, std::nullopt};
        }
        return {};
    }

    void run() {
        const Pace pace = paceOf(failure_);
        xcb_selection_request_event_t request{}; // answered with INCR, or to be, while `requested`
        bool requested = false, answered = false, ended = false;
        std::size_t written = 0;
        std::optional<SteadyClock::time_point> stepAt, closeAt;
        while (!stop_ && connection_) {
            const auto now = SteadyClock::now();
            if (closeAt && now >= *closeAt) {
                connection_.reset();
                break;
            }
            if (stepAt && now >= *stepAt) {
                stepAt.reset();
                if (!answered && failure_ == Failure::refusesSlowly) {
                    x11::notifySelectionRequest(connection_->get(), request, XCB_ATOM_NONE);
                    requested = false;
                } else if (!answered) {
                    answer(request, pace);
                    answered = true;
                    if (failure_ == Failure::grabsTheServer)
                        xcb_grab_server(connection_->get()); // let go as its connection closes
                    xcb_flush(connection_->get());
                } else if (written < pace.chunks) {
                    writeChunk(request, std::string(pace.chunkBytes, 'x'));
                    if (++written == pace.chunks && pace.closesAfter)
                        closeAt = now + *pace.closesAfter;
                } else if (pace.ends && !ended) {
                    writeChunk(request, {});
                    ended = true;
                }
            }
            auto wake = now + 50ms;
            for (const auto& due : {stepAt, closeAt})
                if (due)
                    wake = std::min(wake, *due);
            const x11::XcbEvent event = connection_->nextEvent(wake);
            if (!event)
                continue;
            if (x11::eventKind(*event) == XCB_SELECTION_REQUEST) {
                const auto& asked = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
                if (failure_ == Failure::neverAnswers)
                    continue;
                const bool slowToRefuse = failure_ == Failure::refusesSlowly;
                if ((asked.target != atoms_->utf8String && !slowToRefuse) || requested) {
                    x11::notifySelectionRequest(connection_->get(), asked, XCB_ATOM_NONE);
                    continue;
                }
                request = asked;
                requested = true;
                stepAt = SteadyClock::now() + pace.pause;
            } else if (x11::eventKind(*event) == XCB_PROPERTY_NOTIFY && requested && answered) {
                // The requestor took the last value: the next step is due.
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
                if (change.window == request.requestor && change.atom == request.property &&
                    change.state == XCB_PROPERTY_DELETE)
                    stepAt = SteadyClock::now() + pace.pause;
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request, const Pace& pace) {
        xcb_connection_t* c = connection_->get();
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
        const auto size = static_cast<std::uint32_t>(pace.chunks * pace.chunkBytes);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atoms_->incr, 32,
                            1, &size);
        x11::notifySelectionRequest(c, request, request.property);
    }

    void writeChunk(const xcb_selection_request_event_t& request, const std::string& chunk) {
        xcb_connection_t* c = connection_->get();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atoms_->utf8String,
                            8, static_cast<std::uint32_t>(chunk.size()), chunk.data());
        xcb_flush(c);
    }

    Failure failure_;
    std::unique_ptr<x11::XcbConnection> connection_;
    std::optional<x11::SelectionAtoms> atoms_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Another program reading the CLIPBOARD on the caller's thread, at a pace of its own. Its window watches
// nothing itself: the events the server reports selected on it are the owner's alone.
class PacedRequestor {
public:
    struct Pace {
        std::chrono::milliseconds pause{0}; // before it takes each chunk
        std::size_t chunks = SIZE_MAX;      // taken at most, the empty last one counted; then it stops
        bool atOwnersTime = false; // asks at the time the owner took the selection (its TIMESTAMP), not "now"
    };

    PacedRequestor() {
        connection_ = x11::XcbConnection::open(displayName().c_str());
        if (connection_)
            atoms_ = x11::SelectionAtoms::intern(*connection_, "CLIPBOARD");
        if (!atoms_)
            return;
        window_ = xcb_generate_id(connection_->get());
        xcb_create_window(connection_->get(), XCB_COPY_FROM_PARENT, window_, connection_->root(), -1, -1, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    bool valid() const { return atoms_.has_value(); }

    // The owner's UTF-8 text, taken whole at `pace`; nullopt when the owner refused it, or once it stopped.
    std::optional<std::string> read(const Pace& pace) {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if (pace.atOwnersTime) {
            const std::optional<std::string> stamp = converted(atoms_->timestamp, XCB_CURRENT_TIME);
            if (!stamp || stamp->size() != sizeof time)
                return std::nullopt;
            std::memcpy(&time, stamp->data(), sizeof time);
        }
        std::optional<std::string> text = converted(atoms_->utf8String, time);
        if (!text || !incremental_)
            return text;
        text->clear();
        for (std::size_t taken = 0; taken < pace.chunks; ++taken) {
            if (!waitUntil([&] { return present(); }))
                return std::nullopt;
            std::this_thread::sleep_for(pace.pause); // the pace played, not a wait for anything
            const std::optional<std::string> chunk = take();
            if (!chunk || chunk->empty())
                return chunk ? text : std::nullopt;
            *text += *chunk;
        }
        return std::nullopt;
    }

    // The events selected on the window by every client, as the server reports them.
    std::uint32_t eventsWatched() const {
        xcb_connection_t* c = connection_->get();
        const x11::XcbPointer<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr));
        return reply ? reply->all_event_masks : 0;
    }

private:
    // The selection converted to `target` into the transfer property and taken: its value, the INCR
    // announcement noted. Nullopt when refused.
    std::optional<std::string> converted(xcb_atom_t target, xcb_timestamp_t time) {
        xcb_connection_t* c = connection_->get();
        xcb_convert_selection(c, window_, atoms_->selection, target, atoms_->transferProperty, time);
        xcb_flush(c);
        const auto deadline = SteadyClock::now() + 30s;
        while (const x11::XcbEvent event = connection_->nextEvent(deadline)) {
            if (x11::eventKind(*event) != XCB_SELECTION_NOTIFY)
                continue;
            if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_ATOM_NONE)
                return std::nullopt;
            return take();
        }
        return std::nullopt;
    }
    bool present() const {
        xcb_connection_t* c = connection_->get();
        const x11::XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window_, atoms_->transferProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }
    // The transfer property's value, deleted as it is read.
    std::optional<std::string> take() {
        xcb_connection_t* c = connection_->get();
        const x11::XcbPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 1, window_, atoms_->transferProperty,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (!reply)
            return std::nullopt;
        incremental_ = reply->type == atoms_->incr;
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    std::unique_ptr<x11::XcbConnection> connection_;
    std::optional<x11::SelectionAtoms> atoms_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool incremental_ = false;
};

} // namespace quorbel::ui::cliptest
