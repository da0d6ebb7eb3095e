#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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
    void run() {
        xcb_connection_t* c = connection_->get();
        xcb_window_t requestor = XCB_WINDOW_NONE; // of a transfer started
        xcb_atom_t property = XCB_ATOM_NONE;
        while (!stop_ && connection_) {
            const x11::XcbEvent event = connection_->nextEvent(SteadyClock::now() + 50ms);
            if (!event)
                continue;
            if (x11::eventKind(*event) == XCB_SELECTION_REQUEST) {
                const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
                if (failure_ == Failure::neverAnswers)
                    continue;
                const bool text = request.target == atoms_->utf8String;
                if (text) {
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
                    const std::uint32_t size = 5'000'000;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                        atoms_->incr, 32, 1, &size);
                    requestor = request.requestor;
                    property = request.property;
                }
                x11::notifySelectionRequest(c, request, text ? request.property : xcb_atom_t{XCB_ATOM_NONE});
            } else if (x11::eventKind(*event) == XCB_PROPERTY_NOTIFY && requestor != XCB_WINDOW_NONE &&
                       failure_ != Failure::startsChunksAndStops) {
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
                if (change.window != requestor || change.atom != property ||
                    change.state != XCB_PROPERTY_DELETE)
                    continue;
                const std::string chunk(1000, 'x');
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, atoms_->utf8String, 8,
                                    static_cast<std::uint32_t>(chunk.size()), chunk.data());
                xcb_flush(c);
                requestor = XCB_WINDOW_NONE;
                if (failure_ == Failure::vanishesMidTransfer)
                    connection_.reset();
            }
        }
    }

    Failure failure_;
    std::unique_ptr<x11::XcbConnection> connection_;
    std::optional<x11::SelectionAtoms> atoms_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace quorbel::ui::cliptest
