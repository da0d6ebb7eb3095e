#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "ClipboardTestSupport.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"

namespace quorbel::ui {
namespace {

using namespace cliptest;

SDL_Event keyDown(SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

void pressWithControl(SDL_Keycode key) {
    TextInput::shared().handleSDLEvent(keyDown(key, KMOD_LCTRL));
}

// A field and a message box in a headless window, while SDL's X video is up on the tests' display: the
// clipboard is the desktop's, as in the app.
class ClipboardPasteTest : public testing::UiTest {
protected:
    void SetUp() override {
        if (displayName().empty())
            GTEST_SKIP() << "no Xvfb for a display of the tests' own";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoUp_ = true;
        UiTest::SetUp();
        field_ = std::make_shared<TextField>(Rect{10, 10, 180, 34});
        view_ = TextView::make(Rect{10, 60, 180, 200});
        window_->addSubview(field_);
        window_->addSubview(view_);
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        if (videoUp_) {
            UiTest::TearDown();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // The field or the message box, editing `text` with the caret at its end.
    const std::string& edit(bool inView, const std::string& text) {
        if (inView) {
            view_->setText(text);
            EXPECT_TRUE(view_->becomeFirstResponder());
            return view_->text();
        }
        field_->setText(text);
        EXPECT_TRUE(field_->becomeFirstResponder());
        return field_->text();
    }

    bool videoUp_ = false;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<TextView> view_;
};

// Whatever the text, its own NUL dropped with the other control characters and, in a field, its line
// breaks as spaces.
std::string asEdited(std::string text, bool oneLine) {
    std::erase(text, '\0');
    if (oneLine)
        std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Ctrl+V brings another program's text whole, a NUL inside it dropped and the rest kept, in a field and in
// the message box, never the older text this app copied.
TEST_F(ClipboardPasteTest, CtrlVPastesAnotherProgramsTextWhole) {
    std::string offered = mixedText(2'000'000);
    offered.insert(offered.find('\n', offered.size() / 2) + 1, std::string("\0", 1));
    for (const bool inView : {false, true}) {
        SCOPED_TRACE(inView ? "message box" : "field");
        Clipboard::setString("older text of ours");
        const auto xclip = offerWithXclip(offered);
        ASSERT_TRUE(xclip) << "xclip did not take the clipboard";
        const std::string& text = edit(inView, "");
        const auto start = SteadyClock::now();
        pressWithControl(SDLK_v);
        const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
        const std::string expected = asEdited(offered, !inView);
        EXPECT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected);
        std::printf("pasted %zu bytes in %.3f s\n", offered.size(), took);
    }
}

// A paste whose transfer stalls, or would go on past the paste's bound (5 s), leaves the field as it was,
// none of what came inserted, by that bound, and the app goes on.
TEST_F(ClipboardPasteTest, AFailedPasteLeavesTheFieldAsItWas) {
    using Failure = FailingOwner::Failure;
    for (const Failure failure : {Failure::startsChunksAndStops, Failure::slowButSteady}) {
        SCOPED_TRACE(failure == Failure::slowButSteady ? "slow but steady" : "stalled");
        Clipboard::setString("older text of ours");
        const FailingOwner owner(failure);
        ASSERT_TRUE(owner.owns());
        const std::string& text = edit(false, "before");
        const auto start = SteadyClock::now();
        pressWithControl(SDLK_v);
        const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
        EXPECT_EQ(text, "before");
        EXPECT_LT(took, 6.5) << "the paste held the window past its bound";
        std::printf("a failed paste held the window %.3f s\n", took);
    }
}

// Copy and cut of a 20 MB text reach another program exactly.
TEST_F(ClipboardPasteTest, CopyAndCutOf20MBReachAnotherProgram) {
    for (const SDL_Keycode key : {SDLK_c, SDLK_x}) {
        SCOPED_TRACE(key == SDLK_c ? "copy" : "cut");
        const std::string written = edit(true, mixedText(20'000'000));
        pressWithControl(SDLK_a);
        pressWithControl(key);
        const std::string out = temporaryFile("");
        const auto xclip = Xclip::printing("UTF8_STRING", out);
        ASSERT_TRUE(xclip->succeeded());
        const std::string got = fileBytes(out);
        EXPECT_EQ(got.size(), written.size());
        EXPECT_TRUE(got == written);
        EXPECT_EQ(view_->text().empty(), key == SDLK_x);
    }
}

} // namespace
} // namespace quorbel::ui
