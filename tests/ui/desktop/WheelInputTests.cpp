// The wheel of a desktop window, sent as the events SDL delivers: which way and how far the content under
// the pointer moves for a notch, a flipped wheel, a sideways wheel, Shift, and fractions of a notch (a
// touchpad's steps) in proportion, whole or not; what comes from a touch screen or lands beside the scroll
// view moves nothing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/scroll/ScrollView.h"
#include "tests/ui/desktop/DesktopTest.h"

namespace quorbel::ui {
namespace {

constexpr double kNotch = 120;

// A scroll view over the top 400 points that moves both ways, above a plain view.
class WheelController : public ViewController {
public:
    void viewDidLoad() override {
        const double width = view()->bounds().size.width;
        scroll = std::make_shared<ScrollView>(Rect{0, 0, width, 400});
        scroll->setContentSize({4000, 4000});
        scroll->setBackgroundColor(Color::blue());
        view()->addSubview(scroll);
        auto below = std::make_shared<View>(Rect{0, 400, width, 200});
        below->setBackgroundColor(Color::red());
        view()->addSubview(below);
    }
    std::shared_ptr<ScrollView> scroll;
};

class WheelInputTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        openWindow(kMinimumWindowSize, "wheel test", root_);
        if (IsSkipped())
            return;
        ASSERT_TRUE(waitFor([&] { return window_->framesRendered() > 0; }));
    }
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        DesktopTest::TearDown();
    }

    int toPixels(double points) const {
        return static_cast<int>(std::lround(points * window_->desktopHost()->pixelsPerPoint()));
    }
    // A wheel event as SDL delivers it, the pointer at `at` (points).
    void turn(float x, float y, Point at, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(window_->desktopHost()->sdlWindow());
        event.wheel.which = which;
        event.wheel.x = static_cast<Sint32>(x);
        event.wheel.y = static_cast<Sint32>(y);
        event.wheel.preciseX = x;
        event.wheel.preciseY = y;
        event.wheel.direction = direction;
        event.wheel.mouseX = toPixels(at.x);
        event.wheel.mouseY = toPixels(at.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Waits for the content to move from where it was before `act`, and gives how far it went.
    Point movement(const std::function<void()>& act) {
        const Point before = root_->scroll->contentOffset();
        act();
        EXPECT_TRUE(waitFor([&] { return root_->scroll->contentOffset() != before; })) << "nothing moved";
        return root_->scroll->contentOffset() - before;
    }

    std::shared_ptr<WheelController> root_ = std::make_shared<WheelController>();
};

TEST_F(WheelInputTest, EachWheelMovesTheContentUnderThePointerItsWay) {
    const Point over{150, 200};
    root_->scroll->setContentOffset({1000, 1000});
    struct Case {
        const char* name;
        float x, y;
        Uint32 direction;
        bool shift;
        Point moved;
    };
    const Case cases[] = {
        {"a notch towards the person shows what is below", 0, -1, SDL_MOUSEWHEEL_NORMAL, false, {0, kNotch}},
        {"a notch away shows what is above", 0, 1, SDL_MOUSEWHEEL_NORMAL, false, {0, -kNotch}},
        {"two notches at once", 0, -2, SDL_MOUSEWHEEL_NORMAL, false, {0, 2 * kNotch}},
        {"a flipped wheel comes reversed", 0, 1, SDL_MOUSEWHEEL_FLIPPED, false, {0, kNotch}},
        {"a wheel tilted right", 1, 0, SDL_MOUSEWHEEL_NORMAL, false, {kNotch, 0}},
        {"a wheel tilted left", -1, 0, SDL_MOUSEWHEEL_NORMAL, false, {-kNotch, 0}},
        {"Shift turns a notch down into one right", 0, -1, SDL_MOUSEWHEEL_NORMAL, true, {kNotch, 0}},
        {"Shift turns a notch up into one left", 0, 1, SDL_MOUSEWHEEL_NORMAL, true, {-kNotch, 0}},
        // SDL gives a touchpad's travel in the same unit, a notch: a step moves its share of one, so one of
        // exactly one (the first row) moves no more than the steps beside it.
        {"half a notch", 0, -0.5f, SDL_MOUSEWHEEL_NORMAL, false, {0, kNotch / 2}},
        {"a flipped quarter notch", 0.25f, 0, SDL_MOUSEWHEEL_FLIPPED, false, {-kNotch / 4, 0}},
        {"just short of a notch", 0, -0.9f, SDL_MOUSEWHEEL_NORMAL, false, {0, 0.9 * kNotch}},
        {"just past a notch", 0, -1.1f, SDL_MOUSEWHEEL_NORMAL, false, {0, 1.1 * kNotch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetModState(c.shift ? KMOD_LSHIFT : KMOD_NONE);
        const Point moved = movement([&] { turn(c.x, c.y, over, c.direction); });
        EXPECT_NEAR(moved.x, c.moved.x, 1e-3 * kNotch);
        EXPECT_NEAR(moved.y, c.moved.y, 1e-3 * kNotch);
    }
}

TEST_F(WheelInputTest, ATouchScreensWheelAndAWheelBesideTheScrollViewMoveNothing) {
    // Each event that must do nothing goes first; a notch over the scroll view after it shows it was read.
    const auto ignored = [&](const char* name, const std::function<void()>& act) {
        SCOPED_TRACE(name);
        const Point moved = movement([&] {
            act();
            turn(0, -1, {150, 200});
        });
        EXPECT_EQ(moved, (Point{0, kNotch}));
    };
    ignored("from a touch screen", [&] {
        turn(0, -1, {150, 200}, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID);
    });
    ignored("below the scroll view", [&] { turn(0, -1, {150, 500}); });
}

} // namespace
} // namespace quorbel::ui
