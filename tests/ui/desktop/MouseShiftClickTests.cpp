// Shift with the left button of a desktop window, sent as the events SDL delivers: over a text field being
// edited it is a click that extends the selection; elsewhere it turns two fingers about the press point.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <memory>

#include "platform/ui/SDLHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/TextLayout.h"
#include "tests/ui/desktop/DesktopTest.h"

namespace quorbel::ui {
namespace {

// Counts the fingers that went down on it together.
class FingerCounter : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        fingers = static_cast<int>(event.allTouches.size());
        View::touchesBegan(touches, event);
    }
    int fingers = 0;
};

// A field along the top, a plain view below it.
class ClickController : public ViewController {
public:
    void viewDidLoad() override {
        field = std::make_shared<TextField>(Rect{10, 20, 300, 34});
        field->setText("hello big world");
        view()->addSubview(field);
        plain = std::make_shared<FingerCounter>(Rect{0, 100, 320, 300});
        view()->addSubview(plain);
    }
    std::shared_ptr<TextField> field;
    std::shared_ptr<FingerCounter> plain;
};

class MouseShiftClickTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        openWindow(kMinimumWindowSize, "shift click test", root_);
        if (IsSkipped())
            return;
        ASSERT_TRUE(waitFor([&] { return window_->framesRendered() > 0; }));
    }
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        TextInput::shared().setFirstResponder(nullptr);
        DesktopTest::TearDown();
    }
    void button(Uint32 type, Point at) {
        const double pixelsPerPoint = window_->desktopHost()->pixelsPerPoint();
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window_->desktopHost()->sdlWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<Sint32>(std::lround(at.x * pixelsPerPoint));
        event.button.y = static_cast<Sint32>(std::lround(at.y * pixelsPerPoint));
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void click(Point at, bool shift) {
        SDL_SetModState(shift ? KMOD_LSHIFT : KMOD_NONE);
        button(SDL_MOUSEBUTTONDOWN, at);
        button(SDL_MOUSEBUTTONUP, at);
    }
    // Where the pen stands before the field's character at `index`, in the window.
    Point inField(std::size_t index) const {
        const TextLayout layout(root_->field->text(), root_->field->font(), {});
        return {10 + 7 + layout.lines().at(0).glyphs.at(index).position.x + 1, 37};
    }

    std::shared_ptr<ClickController> root_ = std::make_shared<ClickController>();
};

TEST_F(MouseShiftClickTest, ShiftClickExtendsTheSelectionOverTextAndTurnsFingersElsewhere) {
    auto& field = *root_->field;
    click(inField(3), false);
    ASSERT_TRUE(waitFor([&] { return field.isEditing() && field.caretOffset() == 3; }));
    click(inField(9), true);
    ASSERT_TRUE(waitFor([&] { return field.selectedRange().length > 0; })) << "the shift click only moved it";
    EXPECT_EQ(field.selectedRange().location, 3u);
    EXPECT_EQ(field.selectedRange().length, 6u);
    EXPECT_EQ(field.caretOffset(), 9u);

    click({160, 250}, true);
    ASSERT_TRUE(waitFor([&] { return root_->plain->fingers > 0; }));
    EXPECT_EQ(root_->plain->fingers, 2) << "shift with the left button turns two fingers";
}

} // namespace
} // namespace quorbel::ui
