// The photo picker in a desktop window on the display the tests run under: the wheel turned over its grid,
// as SDL delivers it, scrolls the photos and picks none.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "LargePhotos.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

namespace quorbel::photos {
namespace {

// Counts the picks the picker reports to its delegate, so the test can show that wheel events
// alone never finish a pick.
class CountingDelegate : public ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                            const ImagePickerInfo&) override {
        ++picks;
    }
    // Starts at zero for each test, because the fixture makes a new delegate_ each time.
    int picks = 0;
};

class PickerWheelTest : public ::testing::Test {
protected:
    // Skips when DISPLAY is unset or empty, because the wheel events are real SDL events sent to a
    // desktop window. The run loop and animation system are reset before the window is made, so
    // each test starts from reset state.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        foundation::RunLoop::main().resetForTesting();
        ui::AnimationSystem::shared().resetForTesting();
        ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                         "resources");
        // The folder is wiped and recreated, so photos from an earlier run cannot add to the forty
        // the test counts.
        root_ = std::filesystem::path(QUORBEL_TEST_OUTPUT) / "photos-picker-wheel";
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "pictures");
        ui::WindowOptions options;
        // The window is 375 by 667 points at scale 2, and forty photos in rows of four must
        // overflow this height.
        options.size = ui::Size{375, 667};
        options.scale = 2;
        options.title = "picker wheel test";
        window_ = ui::Window::make(options);
        // Window::make can still return a headless window, or one without a desktop host. notch
        // needs that host's SDL window and pixel scale, so the test is skipped rather than failed.
        if (window_->isHeadless() || !window_->desktopHost())
            GTEST_SKIP() << "no desktop window on this display";
        host_ = std::make_shared<ui::ViewController>();
        window_->setRootViewController(host_);
        window_->makeKeyAndVisible();
    }
    // The picker, host and window are released before the shared run loop and animation system are
    // reset, and the folder is removed last.
    void TearDown() override {
        picker_.reset();
        host_.reset();
        window_.reset();
        ui::ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
        ui::AnimationSystem::shared().resetForTesting();
        foundation::RunLoop::main().resetForTesting();
        std::filesystem::remove_all(root_);
    }
    // Pumps the main run loop until done returns true, or until 60 seconds pass. It returns false
    // on timeout, which each ASSERT turns into a failure.
    bool runUntil(const std::function<bool()>& done) {
        return foundation::RunLoop::main().runUntil(done, 60.0);
    }
    // One notch of the wheel towards the person (`towards`) or away, the pointer at `at` (points).
    void notch(bool towards, ui::Point at) {
        // SDL wheel events carry pixel coordinates. At a scale of 2, the point (187.5, 333.5)
        // becomes mouseX 375 and mouseY 667 after rounding.
        const double pixelsPerPoint = window_->desktopHost()->pixelsPerPoint();
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(window_->desktopHost()->sdlWindow());
        // The test expects a notch towards the person, with y = -1, to raise contentOffset.y by
        // exactly SDLHost::kPointsPerNotch.
        event.wheel.y = towards ? -1 : 1;
        // preciseY carries the same single notch as y, so a reader of either field sees one notch.
        event.wheel.preciseY = static_cast<float>(event.wheel.y);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = static_cast<Sint32>(std::lround(at.x * pixelsPerPoint));
        event.wheel.mouseY = static_cast<Sint32>(std::lround(at.y * pixelsPerPoint));
        // SDL_PushEvent returns 1 when the event is queued. A failed ASSERT here returns only from
        // notch, so the next runUntil in the test then times out.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    std::filesystem::path root_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<ImagePickerController> picker_;
    std::shared_ptr<CountingDelegate> delegate_ = std::make_shared<CountingDelegate>();
};

TEST_F(PickerWheelTest, TheWheelOverTheGridScrollsThePhotosAndPicksNone) {
    // Forty photos in rows of four: more rows than the window shows.
    constexpr int photos = 40;
    for (int i = 0; i < photos; ++i)
        ASSERT_TRUE(
            testing::writeMarkedJpeg(root_ / "pictures" / ("photo" + std::to_string(i) + ".jpg"), 320, 240));
    // All three paths lie under root_, so TearDown removes whatever the library writes.
    auto library = PhotoLibrary::make({root_ / "pictures", root_ / "authorization", root_ / "pictures"});
    picker_ = ImagePickerController::make(library);
    // The delegate is set before presenting, so any pick made during the scrolling is counted.
    picker_->delegate = delegate_;
    bool presented = false;
    host_->present(picker_, true, [&] { presented = true; });
    auto grid = picker_->gridController();
    // Waits for both the presentation's completion and all forty images, so the rows exist before
    // the grid is scrolled.
    ASSERT_TRUE(runUntil([&] { return presented && grid->images().size() == photos; }));
    auto view = grid->collectionView();
    // Layout is forced so that maximumContentOffset reflects the loaded rows. More than 120 points
    // of travel leaves room to scroll below the top.
    view->layoutIfNeeded();
    ASSERT_GT(view->maximumContentOffset().y, 120) << "the photos do not fill more than the window";
    // The grid's centre is converted into window coordinates (a nullptr target), which notch then
    // scales to pixels.
    const ui::Point overGrid = view->convert(view->bounds().center(), nullptr);

    const ui::Point top = view->contentOffset();
    notch(true, overGrid);
    // First waits for any movement at all, then checks that the movement was exactly one notch.
    ASSERT_TRUE(runUntil([&] { return view->contentOffset() != top; })) << "the wheel did not move the grid";
    EXPECT_EQ(view->contentOffset(), (top + ui::Point{0, ui::SDLHost::kPointsPerNotch}));
    // One more notch down and two up bring the net movement back to zero.
    notch(true, overGrid);
    notch(false, overGrid);
    notch(false, overGrid);
    // Waiting also for isDragging to be false keeps a scroll still in progress from passing as the
    // final state.
    ASSERT_TRUE(runUntil([&] { return view->contentOffset() == top && !view->isDragging(); }));
    EXPECT_EQ(delegate_->picks, 0);
    EXPECT_EQ(picker_->presentingViewController(), host_) << "the picker is still shown";
}

} // namespace
} // namespace quorbel::photos
