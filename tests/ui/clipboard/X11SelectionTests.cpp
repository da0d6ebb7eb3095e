#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ClipboardTestSupport.h"
#include "platform/ui/x11/SelectionOwner.h"
#include "platform/ui/x11/X11Selection.h"

namespace quorbel::ui {
namespace {

using namespace cliptest;

const auto* const privateDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment);

class X11SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (displayName().empty())
            GTEST_SKIP() << "no Xvfb for a display of the tests' own";
        clipboard_ = x11::X11Selection::open(displayName().c_str());
        ASSERT_TRUE(clipboard_);
    }
    // How long a step took, for the log.
    template <typename F> static double seconds(F&& step) {
        const auto start = SteadyClock::now();
        step();
        return std::chrono::duration<double>(SteadyClock::now() - start).count();
    }

    std::unique_ptr<x11::X11Selection> clipboard_;
};

std::string withNul() {
    return std::string("before\0after שלום", 21);
}

// What another program offers arrives byte for byte, whole or in chunks, in place of what this process
// copied before; a NUL is kept for the editor to drop. Latin-1 (STRING) arrives as UTF-8.
TEST_F(X11SelectionTest, ReadsExactlyWhatAnotherProgramOffers) {
    struct Case {
        const char* what;
        std::string text;
        const char* target = "UTF8_STRING";
        std::string expected = text;
    };
    const std::vector<Case> cases{
        {"small, with a NUL", withNul()},
        {"2 MB, in chunks", mixedText(2'000'000)},
        {"20 MB, in chunks", mixedText(20'000'000)},
        {"Latin-1 only",
         "Gr\xFC\xDF"
         "e \xE0 \xA9",
         "STRING", "Grüße à ©"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(clipboard_->setText("older text of ours"));
        const auto xclip = offerWithXclip(c.text, c.target);
        ASSERT_TRUE(xclip) << "xclip did not take the clipboard";
        std::optional<std::string> got;
        const double took = seconds([&] { got = clipboard_->text(); });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size(), c.expected.size());
        EXPECT_TRUE(*got == c.expected);
        std::printf("read %zu bytes from xclip in %.3f s\n", c.text.size(), took);
    }
}

// Copying reaches other programs exactly: UTF-8 whole or in chunks far past what one request carries, as
// Latin-1 where asked, and the targets offered are named.
TEST_F(X11SelectionTest, OtherProgramsReadExactlyWhatWasCopied) {
    struct Case {
        const char* what;
        std::string text;
        const char* target;
        std::string expected;
    };
    const std::string big = mixedText(20'000'000);
    const std::vector<Case> cases{
        {"20 MB as UTF-8", big, "UTF8_STRING", big},
        {"Latin-1", "Grüße שלום", "STRING",
         "Gr\xFC\xDF"
         "e ????"},
        {"the targets", "x", "TARGETS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(clipboard_->setText(c.text));
        const std::string out = temporaryFile("");
        const auto xclip = Xclip::printing(c.target, out);
        double took = 0;
        took = seconds([&] { ASSERT_TRUE(xclip->succeeded()); });
        const std::string got = fileBytes(out);
        if (std::string(c.target) == "TARGETS") {
            for (const char* name : {"TARGETS\n", "UTF8_STRING\n", "STRING\n", "TIMESTAMP\n", "MULTIPLE\n"})
                EXPECT_NE(got.find(name), std::string::npos) << name;
            continue;
        }
        EXPECT_EQ(got.size(), c.expected.size());
        EXPECT_TRUE(got == c.expected);
        std::printf("xclip read %zu bytes in %.3f s\n", got.size(), took);
    }
}

// Between two holders of the selection: each reads the other's text, large or not, and its own after a copy.
TEST_F(X11SelectionTest, TwoHoldersHandTextBackAndForth) {
    const auto other = x11::X11Selection::open(displayName().c_str());
    ASSERT_TRUE(other);
    const std::string big = mixedText(20'000'000);
    ASSERT_TRUE(other->setText(big));
    std::optional<std::string> got;
    const double took = seconds([&] { got = clipboard_->text(); });
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == big);
    std::printf("read 20 MB from another holder in %.3f s\n", took);
    ASSERT_TRUE(clipboard_->setText("ours again"));
    EXPECT_EQ(other->text(), "ours again");
    EXPECT_EQ(clipboard_->text(), "ours again");
}

// A transfer that fails gives nothing, never the text this process copied before.
TEST_F(X11SelectionTest, AFailedTransferGivesNothing) {
    using Failure = FailingOwner::Failure;
    const auto stall = std::chrono::milliseconds(500);
    const auto quick = x11::X11Selection::open(displayName().c_str(), "CLIPBOARD", stall);
    ASSERT_TRUE(quick);
    for (const Failure failure : {Failure::neverAnswers, Failure::startsChunksAndStops,
                                  Failure::stopsAfterAChunk, Failure::vanishesMidTransfer}) {
        SCOPED_TRACE(static_cast<int>(failure));
        ASSERT_TRUE(quick->setText("older text of ours"));
        const FailingOwner owner(failure);
        ASSERT_TRUE(owner.owns());
        std::optional<std::string> got;
        const double took = seconds([&] { got = quick->text(); });
        EXPECT_EQ(got, std::nullopt);
        EXPECT_LT(took, 5.0) << "a stalled owner held the read";
    }
}

// Whatever another program does on the other side of a transfer, a read of its text holds the caller no
// longer than the paste's bound, 5 s, and gives nothing unless all came by then; the clipboard's owner serves
// a requestor that keeps within the 3 s a step may take however long it takes in all, and lets one go, with
// its watch on the requestor's window and its hold on the text, once it stops.
TEST_F(X11SelectionTest, PacedPeersHoldNeitherSidePastItsBound) {
    using Failure = FailingOwner::Failure;
    using Pace = PacedRequestor::Pace;
    const std::chrono::milliseconds bound = 5s, stall = 3s, margin = 1500ms;
    enum class Outcome { cutAtTheBound, servedExactly, letGoAtTheStall };
    struct Case {
        const char* what;
        std::variant<Failure, Pace> peer;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"an owner slow but steady", Failure::slowButSteady, Outcome::cutAtTheBound},
        {"an owner dribbling a byte every 2.5 s", Failure::dribbles, Outcome::cutAtTheBound},
        {"an owner that stops, then dies", Failure::stopsThenDies, Outcome::cutAtTheBound},
        {"an owner refusing each target late", Failure::refusesSlowly, Outcome::cutAtTheBound},
        {"an owner holding the server", Failure::grabsTheServer, Outcome::cutAtTheBound},
        {"a requestor pausing 2 s before each chunk", Pace{2s, SIZE_MAX, false}, Outcome::servedExactly},
        {"a requestor asking at the owner's own time", Pace{0ms, SIZE_MAX, true}, Outcome::servedExactly},
        {"a requestor that stops taking chunks", Pace{0ms, 1, false}, Outcome::letGoAtTheStall},
    };
    const auto owner =
        x11::SelectionOwner::start(x11::XcbConnection::open(displayName().c_str()), "CLIPBOARD", stall);
    ASSERT_TRUE(owner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (const auto* failure = std::get_if<Failure>(&c.peer)) {
            ASSERT_TRUE(clipboard_->setText("older text of ours"));
            const FailingOwner other(*failure);
            ASSERT_TRUE(other.owns());
            std::optional<std::string> got;
            const double took = seconds([&] { got = clipboard_->text(); });
            EXPECT_FALSE(got) << "a text of " << got->size() << " bytes came";
            EXPECT_GE(took, std::chrono::duration<double>(bound).count()) << "cut before the bound";
            EXPECT_LT(took, std::chrono::duration<double>(bound + margin).count()) << "held past the bound";
            std::printf("%s: read given up in %.3f s\n", c.what, took);
            continue;
        }
        const Pace& pace = std::get<Pace>(c.peer);
        const std::string text = pace.atOwnersTime ? "Grüße" : mixedText(1'500'000);
        ASSERT_TRUE(owner->offer(text));
        std::weak_ptr<const std::string> held = owner->offered();
        PacedRequestor requestor;
        ASSERT_TRUE(requestor.valid());
        const std::optional<std::string> got = requestor.read(pace);
        if (c.expected == Outcome::servedExactly) {
            ASSERT_TRUE(got);
            EXPECT_EQ(got->size(), text.size());
            EXPECT_TRUE(*got == text);
            continue;
        }
        EXPECT_FALSE(got) << "a text of " << got->size() << " bytes came";
        ASSERT_TRUE(requestor.eventsWatched() & XCB_EVENT_MASK_PROPERTY_CHANGE)
            << "the transfer is not watched";
        const double letGo = seconds([&] {
            EXPECT_TRUE(waitUntil([&] { return requestor.eventsWatched() == 0; }, stall + margin))
                << "the owner still watches the requestor's window";
        });
        std::printf("%s: let go %.3f s after it stopped\n", c.what, letGo);
        // Once another text is offered, only a transfer kept could hold the old one.
        ASSERT_TRUE(owner->offer("another text"));
        EXPECT_TRUE(waitUntil([&] { return held.expired(); }, margin)) << "the owner holds the text";
    }
}

// Several targets at once (MULTIPLE): each one served is written, one that is not is replaced by None.
TEST_F(X11SelectionTest, ConvertsSeveralTargetsAtOnce) {
    ASSERT_TRUE(clipboard_->setText("Grüße"));
    const auto connection = x11::XcbConnection::open(displayName().c_str());
    ASSERT_TRUE(connection);
    const auto atoms = x11::SelectionAtoms::intern(*connection, "CLIPBOARD");
    ASSERT_TRUE(atoms);
    xcb_connection_t* c = connection->get();
    const auto intern = [&](const std::string& name) {
        const x11::XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const xcb_atom_t list = intern("PAIRS"), first = intern("FIRST"), second = intern("SECOND"),
                     third = intern("THIRD"), unknown = intern("image/png");
    const xcb_window_t window = connection->makeHiddenWindow();
    const std::vector<xcb_atom_t> pairs{atoms->utf8String, first, unknown, second, XCB_ATOM_STRING, third};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, list, atoms->atomPair, 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    xcb_convert_selection(c, window, atoms->selection, atoms->multiple, list, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_atom_t answered = XCB_ATOM_NONE;
    std::array<unsigned char, 32> raw{};
    const auto deadline = SteadyClock::now() + 30s;
    while (const x11::XcbEvent event = connection->nextEvent(deadline)) {
        if (x11::eventKind(*event) == XCB_SELECTION_NOTIFY) {
            answered = reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property;
            std::memcpy(raw.data(), event.get(), raw.size());
            break;
        }
    }
    ASSERT_EQ(answered, list);
    // The event's 32 bytes on the wire end in 8 the owner sent as they were: zeros, nothing of its memory.
    EXPECT_EQ((std::vector<unsigned char>(raw.begin() + 24, raw.end())), std::vector<unsigned char>(8, 0));
    const auto property = [&](xcb_atom_t atom) {
        const x11::XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr));
        const auto* data = reply ? static_cast<const char*>(xcb_get_property_value(reply.get())) : nullptr;
        return data ? std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())))
                    : std::string();
    };
    const std::string written = property(list);
    ASSERT_EQ(written.size(), pairs.size() * 4);
    std::vector<xcb_atom_t> after(pairs.size());
    std::memcpy(after.data(), written.data(), written.size());
    EXPECT_EQ(after, (std::vector<xcb_atom_t>{atoms->utf8String, first, XCB_ATOM_NONE, second,
                                              XCB_ATOM_STRING, third}));
    EXPECT_EQ(property(first), "Grüße");
    EXPECT_EQ(property(third), "Gr\xFC\xDF"
                               "e");
}

} // namespace
} // namespace quorbel::ui
