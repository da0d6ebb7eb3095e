// A desktop window on the display the tests run under, resized by the program and by another client (as a
// window manager or a maximise does it): the window keeps its pixels per point, lays its screens out for
// the new size (never below the minimum window size), draws that layout, and the mouse lands on the points
// drawn under it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowResizing.h"
#include "tests/ui/desktop/DesktopTest.h"

namespace quorbel::ui {
namespace {

// A red square pinned to the bottom-right corner that counts the touches it gets; the controller keeps
// the sizes it was told to transition to.
class CornerView : public View {
public:
    using View::View;
    void touchesBegan(const TouchSet&, const Event&) override { ++touches; }
    int touches = 0;
};

class CornerController : public ViewController {
public:
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::blue());
        Size size = view()->bounds().size;
        corner = std::make_shared<CornerView>(Rect{size.width - 30, size.height - 30, 30, 30});
        corner->setBackgroundColor(Color::red());
        corner->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin |
                                    AutoresizingMask::flexibleTopMargin);
        view()->addSubview(corner);
    }
    void viewWillTransitionToSize(Size size) override {
        sizes.push_back(size);
        ViewController::viewWillTransitionToSize(size);
    }
    std::shared_ptr<CornerView> corner;
    std::vector<Size> sizes;
};

// The SDL call a program makes, and what another X client does (a window manager's resize, a maximise).
void resizeBySDL(SDL_Window* window, int width, int height) {
    SDL_SetWindowSize(window, width, height);
}

void resizeAsAnotherClient(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = XOpenDisplay(nullptr); // a connection of its own, as another client has
    ASSERT_TRUE(display);
    XResizeWindow(display, info.info.x11.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XCloseDisplay(display); // flushes the request
}

class WindowResizeTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        openWindow(Size{100, 150}, "resize test", root_);
        if (IsSkipped())
            return;
        ASSERT_TRUE(waitUntilDrawn());
    }
    // Until the window has drawn everything that changed.
    bool waitUntilDrawn() {
        return waitFor([&] { return window_->framesRendered() > 0 && !window_->needsRedraw(); });
    }
    SDL_Window* sdlWindow() const { return window_->desktopHost()->sdlWindow(); }
    double pixelsPerPoint() const { return window_->desktopHost()->pixelsPerPoint(); }
    int toPixels(double points) const { return static_cast<int>(std::lround(points * pixelsPerPoint())); }

    // A left click at a point, sent as the mouse events SDL delivers, at the window's pixels.
    void click(Point at) {
        for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(sdlWindow());
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = toPixels(at.x);
            event.button.y = toPixels(at.y);
            SDL_PushEvent(&event);
        }
    }

    std::shared_ptr<CornerController> root_ = std::make_shared<CornerController>();
};

TEST_F(WindowResizeTest, ResizesKeepThePointScaleLayOutAgainAndTakeClicksWhereTheyAreDrawn) {
    // Asked for 100 x 150 points, the window opened at the smallest size the screens are laid out for.
    EXPECT_EQ(window_->bounds().size, kMinimumWindowSize);
    struct Step {
        const char* by;
        void (*resize)(SDL_Window*, int, int);
        Size asked;
        Size points; // what the window becomes
    };
    const Step steps[] = {
        {"SDL", resizeBySDL, {360, 700}, {360, 700}},
        {"another client", resizeAsAnotherClient, {340, 680}, {340, 680}},
        {"another client", resizeAsAnotherClient, {400, 670}, {400, 670}},
        {"SDL", resizeBySDL, {200, 300}, kMinimumWindowSize},
        {"SDL", resizeBySDL, {360, 700}, {360, 700}},
        {"another client", resizeAsAnotherClient, {150, 250}, kMinimumWindowSize},
        {"another client", resizeAsAnotherClient, {330, 400}, {330, kMinimumWindowSize.height}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("resized by ") + step.by + " to " + std::to_string(step.asked.width) +
                     " x " + std::to_string(step.asked.height));
        Size before = window_->bounds().size;
        step.resize(sdlWindow(), toPixels(step.asked.width), toPixels(step.asked.height));
        ASSERT_TRUE(waitFor([&] { return window_->bounds().size != before; })) << "no resize arrived";

        // The window's own pixels decide its points: within a pixel of the size asked for, never below the
        // minimum.
        const Size now = window_->bounds().size;
        const double pixel = 1 / pixelsPerPoint();
        EXPECT_NEAR(now.width, step.points.width, pixel);
        EXPECT_NEAR(now.height, step.points.height, pixel);
        EXPECT_GE(now.width, kMinimumWindowSize.width);
        EXPECT_GE(now.height, kMinimumWindowSize.height);
        EXPECT_EQ(window_->scale(), 2);
        ASSERT_FALSE(root_->sizes.empty());
        EXPECT_EQ(root_->sizes.back(), now);
        EXPECT_EQ(root_->view()->frame().size, now);
        Rect corner{now.width - 30, now.height - 30, 30, 30};
        EXPECT_EQ(root_->corner->frame(), corner);

        // The frame drawn for the new size: two pixels a point, the square in the corner.
        ASSERT_TRUE(waitUntilDrawn());
        auto shown = window_->presentedFrame();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width(), std::lround(now.width * 2));
        EXPECT_EQ(shown->height(), std::lround(now.height * 2));
        auto inCorner = shown->pixel(shown->width() - 10, shown->height() - 10);
        EXPECT_EQ(inCorner.r, 255);
        EXPECT_EQ(inCorner.b, 0);

        int touches = root_->corner->touches;
        click({corner.origin.x + 15, corner.origin.y + 15});
        EXPECT_TRUE(waitFor([&] { return root_->corner->touches > touches; }))
            << "a click on the drawn square did not reach it";
    }
}

} // namespace
} // namespace quorbel::ui
