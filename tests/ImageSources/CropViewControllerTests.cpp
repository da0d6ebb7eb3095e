/*
 * Drives the crop screen in a GPU test window. Each test presents a CropViewController whose
 * delegate records each didCrop call, picks entries through the controller's own selection
 * handler, and moves the window with synthetic one-finger touches. It then taps Done or Cancel by
 * title. The recorded results (image, entry and size) are checked against pixel sizes worked out
 * by hand, against the window's geometry, and against the picture's colours. One test covers eight
 * fixture photos in different orientations. Tests that resize the window or dismiss the screen
 * restore the phone size or wait for the dismissal before opening the next screen.
 */
#include "ImageSourcesTestSupport.h"

#include <cmath>

#include "GpuUiTestSupport.h"
#include "ImageSources/CropCollectionViewCell.h"
#include "ImageSources/CropViewController.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/Button.h"

using namespace quorbel;

namespace {

using image_sources_testing::ScreenTest;

// The largest difference of mean colour over a 10 x 10 grid of blocks, skipping the central ones.
int blockDifference(const graphics::Image& a, const graphics::Image& b) {
    // Pixels past ten whole blocks on the right or bottom are not counted. For example, a
    // 1005-wide image has 100-wide blocks, so its last 5 columns are left out.
    const int bw = a.width() / 10, bh = a.height() / 10;
    int worst = 0;
    for (int by = 0; by < 10; ++by)
        for (int bx = 0; bx < 10; ++bx) {
            // The 4 × 4 blocks in the middle (indices 3 to 6) are skipped.
            if (bx >= 3 && bx <= 6 && by >= 3 && by <= 6)
                continue;
            // Differences are summed with their sign, so pixel noise cancels and only a shift in a
            // block's average colour counts.
            long sum[3] = {0, 0, 0};
            for (int y = by * bh; y < (by + 1) * bh; ++y)
                for (int x = bx * bw; x < (bx + 1) * bw; ++x) {
                    const auto p = a.pixel(x, y), q = b.pixel(x, y);
                    sum[0] += p.r - q.r;
                    sum[1] += p.g - q.g;
                    sum[2] += p.b - q.b;
                }
            for (long channel : sum)
                worst = std::max(worst, static_cast<int>(std::labs(channel) / (bw * bh)));
        }
    return worst;
}

// Appends every didCrop call in order. The image is null for a blank canvas, and the entry is
// optional.
class RecordingCropDelegate : public CropViewControllerDelegate {
public:
    struct Result {
        std::shared_ptr<const graphics::Image> image;
        std::optional<CropModel::Crop> crop;
        ui::Size size;
    };
    std::vector<Result> results;
    void didCrop(CropViewController&, std::shared_ptr<const graphics::Image> image,
                 std::optional<CropModel::Crop> crop, ui::Size size) override {
        results.push_back({image, crop, size});
    }
};

class CropViewControllerTests : public ScreenTest {
protected:
    // The completion sets `shown`, and runUntil waits for it before returning, so the reference
    // capture never outlives the call. Laying out afterwards gives settled frames to measure.
    std::shared_ptr<CropViewController> open(std::shared_ptr<const graphics::Image> image,
                                             bool animated = true) {
        auto crop = CropViewController::make();
        crop->delegate = delegate_;
        crop->image = image;
        bool shown = false;
        root_->present(crop, animated, [&] { shown = true; });
        EXPECT_TRUE(runUntil([&] { return shown; }));
        crop->view()->layoutIfNeeded();
        return crop;
    }
    // Entries missing from the list now on show are skipped silently. Templates must first be
    // shown through onTemplates before one can be selected.
    void select(CropViewController& crop, CropTemplate which) {
        for (std::size_t i = 0; i < crop.currentCrops.size(); ++i)
            if (crop.currentCrops[i].template_ == which)
                crop.didSelectItem(*crop.collectionView.lock(), ui::IndexPath(static_cast<int>(i), 0));
        crop.view()->layoutIfNeeded();
    }
    // Searches only the view's direct subviews, and sends the action to every button with that
    // title.
    void tap(const std::shared_ptr<ui::View>& root, const std::string& title) {
        for (const auto& view : root->subviews())
            if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
                button && button->currentTitle() == title)
                button->sendActions(ui::ControlEvent::touchUpInside);
    }
    // One finger from `from` moving by `by` in the window. The pan begins after a first step of 12 points
    // (past its hysteresis), which moves nothing: every change carries only the movement since the last.
    void drag(ui::Point from, ui::Point by) {
        // For example, by = {40, 30} has length 50, so the first move goes {9.6, 7.2} points. The
        // four moves after it then cover the whole of `by`.
        const double length = std::hypot(by.x, by.y);
        const ui::Point start = from + ui::Point{by.x / length * 12, by.y / length * 12};
        window_->sendTouches({{1, ui::TouchPhase::began, from}});
        window_->sendTouches({{1, ui::TouchPhase::moved, start}});
        for (int step = 1; step <= 4; ++step)
            window_->sendTouches({{1, ui::TouchPhase::moved, start + by * (step / 4.0)}});
        window_->sendTouches({{1, ui::TouchPhase::ended, start + by}});
    }
    ui::Rect windowFrame(CropViewController& crop) {
        crop.view()->layoutIfNeeded();
        return crop.cropWindow.lock()->frame();
    }
    ui::Point inWindow(CropViewController& crop, ui::Point local) {
        // Converts to the window's coordinates, in which the touches are sent.
        return crop.cropWindow.lock()->convert(local, static_cast<const ui::View*>(nullptr));
    }

    std::shared_ptr<RecordingCropDelegate> delegate_ = std::make_shared<RecordingCropDelegate>();
};

// A 300 × 400 image must be shown at 0.75 aspect, with the window covering all of it. The original
// entry is selected and the segment's selector sits under the ratios button.
TEST_F(CropViewControllerTests, OpensOnTheOriginalEntryWithTheWholeImageAndTheImagesAspect) {
    auto crop = open(graphics::Image::filled(300, 400, {200, 50, 50, 255}));
    const auto area = crop->imageView.lock()->frame().size;
    EXPECT_NEAR(area.width / area.height, 0.75, 1e-6);
    const auto window = windowFrame(*crop);
    EXPECT_EQ(window.origin, (ui::Point{0, 0}));
    EXPECT_NEAR(window.size.width, area.width, 1e-6);
    EXPECT_NEAR(window.size.height, area.height, 1e-6);
    ASSERT_TRUE(crop->selectedCrop);
    EXPECT_EQ(crop->selectedCrop->template_, CropTemplate::original);
    EXPECT_TRUE(crop->panLockeResize);
    auto segment = crop->cropSegment;
    EXPECT_EQ(segment->selectorView.lock()->frame().center().x,
              segment->ratiosButton.lock()->frame().center().x);
    EXPECT_EQ(segment->ratiosButton.lock()->titleColor(ui::ControlState::normal), ui::Color::white());
    EXPECT_EQ(segment->templatesButton.lock()->titleColor(ui::ControlState::normal),
              ui::Color::white(0.82, 1));
}

// On a square image, a 9:16 window has room at the sides. Dragging it 400 points left must stop it
// at the image's leading edge without changing its size.
TEST_F(CropViewControllerTests, LockedWindowsMoveWholeAndStopAtTheImagesEdge) {
    auto crop = open(graphics::Image::filled(400, 400, {10, 10, 10, 255}));
    select(*crop, CropTemplate::r9_16);
    const auto before = windowFrame(*crop);
    ASSERT_GT(before.origin.x, 0);
    const auto start = inWindow(*crop, {before.size.width / 2, before.size.height / 2});
    drag(start, {-400, 0});
    const auto after = windowFrame(*crop);
    EXPECT_EQ(crop->insets().leading, 0);
    EXPECT_NEAR(after.size.width, before.size.width, 1e-9);
    EXPECT_NEAR(after.size.height, before.size.height, 1e-9);
    // A drag starting on an edge of a locked window moves it too.
    const auto edge = inWindow(*crop, {5, 5});
    // The edge drag starts from leading inset 0, so a 30-point move puts the origin at 30.
    drag(edge, {30, 0});
    EXPECT_NEAR(windowFrame(*crop).origin.x, 30, 1e-9);
    EXPECT_NEAR(windowFrame(*crop).size.width, before.size.width, 1e-9);
}

// A free entry starts with all insets zero. Dragging the corner at {10, 10} by {40, 30} moves that
// corner only. The centre drag then takes the origin from 40 to 20.
TEST_F(CropViewControllerTests, FreeWindowsResizeFromTheirCornersAndNeverCollapse) {
    auto crop = open(graphics::Image::filled(600, 600, {10, 10, 10, 255}));
    select(*crop, CropTemplate::free);
    EXPECT_FALSE(crop->panLockeResize);
    EXPECT_EQ(crop->insets(), (CropGeometry::Insets{}));
    const auto full = windowFrame(*crop);
    auto corner = inWindow(*crop, {10, 10});
    drag(corner, {40, 30});
    auto frame = windowFrame(*crop);
    EXPECT_NEAR(frame.origin.x, 40, 1e-9);
    EXPECT_NEAR(frame.origin.y, 30, 1e-9);
    EXPECT_NEAR(frame.maxX(), full.maxX(), 1e-9) << "the opposite edges stay";
    // The centre moves the whole window.
    const auto centre = inWindow(*crop, {frame.size.width / 2, frame.size.height / 2});
    drag(centre, {-20, -10});
    EXPECT_NEAR(windowFrame(*crop).origin.x, 20, 1e-9);
    EXPECT_NEAR(windowFrame(*crop).size.width, frame.size.width, 1e-9);
    // Dragging the leading edge far past the trailing one leaves a window of the minimum width.
    corner = inWindow(*crop, {5, frame.size.height / 2});
    // Dragging the leading edge 2000 points right would cross the trailing edge, so the width
    // stops at minimumWindowSide.
    drag(corner, {2000, 0});
    EXPECT_NEAR(windowFrame(*crop).size.width, CropViewController::minimumWindowSide, 1e-9);
    tap(crop->view(), "Done");
    ASSERT_EQ(delegate_->results.size(), 1u);
    EXPECT_GT(delegate_->results[0].size.width, 0);
}

// Checks each ratio entry on two photos. The window is moved, the screen grows to 480 × 800 under
// it, and the window is moved again. The result must still hold the entry's ratio and match the
// pixels under the window.
TEST_F(CropViewControllerTests, ARatioEntryKeepsItsRatioWhereverItsWindowIsMovedAndResized) {
    const ui::Size photos[] = {{322, 466}, {1001, 777}};
    const ui::Size phone{375, 667}, larger{480, 800};
    for (const auto& photo : photos) {
        for (const auto& entry : CropModel().ratios) {
            SCOPED_TRACE(::testing::Message()
                         << *entry.label << " on " << photo.width << " x " << photo.height);
            auto crop = open(graphics::Image::filled(static_cast<int>(photo.width),
                                                     static_cast<int>(photo.height), {90, 120, 150, 255}));
            select(*crop, entry.template_);
            // Moved (a free window is resized from its corner instead), then the screen grows under it and
            // it is moved again.
            auto moveOrResize = [&](ui::Point by) {
                const auto frame = windowFrame(*crop);
                const ui::Point local = entry.freeForm
                                            ? ui::Point{10, 10}
                                            : ui::Point{frame.size.width / 2, frame.size.height / 2};
                drag(inWindow(*crop, local), by);
            };
            moveOrResize({-37, 23});
            ui::transitionWindowToSize(*window_, larger);
            ASSERT_TRUE(runUntil([] { return !ui::AnimationSystem::shared().hasRunningAnimations(); }, 30));
            window_->layoutIfNeeded();
            moveOrResize({29, -41});

            // The window in output pixels, as the photo is shown (clamped to 2000 on its longer side).
            const auto window = windowFrame(*crop);
            const auto area = crop->imageView.lock()->frame().size;
            // s is photo pixels per point of the shown area. It is then scaled down so the
            // window's longer side is at most 2000 pixels. For example, a window whose longer side
            // would be 2500 pixels gets 2000 / 2500 = 0.8 of s.
            double s = std::max(photo.width / area.width, photo.height / area.height);
            s *= std::min(1.0, 2000 / (std::max(window.size.width, window.size.height) * s));
            const double w = window.size.width * s, h = window.size.height * s;
            tap(crop->view(), "Done");
            ASSERT_FALSE(delegate_->results.empty());
            const auto size = delegate_->results.back().size;
            ASSERT_TRUE(delegate_->results.back().image);
            EXPECT_EQ(delegate_->results.back().image->width(), size.width);
            EXPECT_EQ(delegate_->results.back().image->height(), size.height);
            if (entry.ratio) {
                // One side derived from the other by the ratio, floored as every side of the output is.
                const double r = *entry.ratio;
                // One side must equal the floor of the other times the ratio (or over it). The
                // 1e-6 absorbs floating error that would otherwise floor an exact product one
                // pixel low.
                EXPECT_TRUE(size.width == std::floor(size.height * r + 1e-6) ||
                            size.height == std::floor(size.width / r + 1e-6))
                    << size.width << " x " << size.height << " is not " << *entry.label;
                EXPECT_NEAR(size.width, w, 1) << "the output is what lies under the window";
                EXPECT_NEAR(size.height, h, 1) << "the output is what lies under the window";
            } else if (entry.freeForm) {
                // A free window floors both sides independently. The original entry keeps the
                // photo's exact size.
                EXPECT_EQ(size, (ui::Size{std::floor(w), std::floor(h)}));
            } else {
                EXPECT_EQ(size, photo) << "the original entry keeps the whole photo";
            }
            // Dismissing, settling and restoring the phone size lets the next photo and entry
            // start from the same screen.
            root_->dismiss(false);
            settle(0.05);
            ui::transitionWindowToSize(*window_, phone);
        }
    }
}

// Some of the hand-worked values in the table, traced through: 1600 × 1200 at 16:9 gives 1600 ×
// 1600·9/16 = 900. At 9:16 it gives 1200·9/16 = 675 × 1200. 801 × 601 at 4:3 floors 801·3/4 =
// 600.75 to 600. 4000 × 3000 at 2.35:1 gives 2000 × 2000/2.35 = 851.06, floored to 851. 2999 ×
// 2001 original gives 2000 × 2001·2000/2999 = 1334.4, floored to 1334.
TEST_F(CropViewControllerTests, EveryRatioEntryCropsTheLargestBoxOfItsRatioUpToTheLimit) {
    // Worked by hand: the largest box of the entry's ratio in the photo (the whole photo for the original and
    // untouched free entries), its longer side brought down to 2000 pixels, each side then floored. The
    // screens are of three phone widths, so the image view's size in points varies.
    struct Case {
        ui::Size photo;
        double screenWidth;
        ui::Size original, r1_1, r16_9, r9_16, r4_3, r3_4, r235_1;
    };
    // clang-format off
    const Case cases[] = {
        //  photo       screen  original      1:1           16:9          9:16          4:3           3:4           2.35:1
        {{1600, 1200}, 430, {1600, 1200}, {1200, 1200}, {1600, 900},  {675, 1200},  {1600, 1200}, {900, 1200},  {1600, 680}},
        {{800, 600},   430, {800, 600},   {600, 600},   {800, 450},   {337, 600},   {800, 600},   {450, 600},   {800, 340}},
        {{4000, 3000}, 430, {2000, 1500}, {2000, 2000}, {2000, 1125}, {1125, 2000}, {2000, 1500}, {1500, 2000}, {2000, 851}},
        {{3000, 4000}, 320, {1500, 2000}, {2000, 2000}, {2000, 1125}, {1125, 2000}, {2000, 1500}, {1500, 2000}, {2000, 851}},
        {{801, 601},   320, {801, 601},   {601, 601},   {801, 450},   {338, 601},   {801, 600},   {450, 601},   {801, 340}},
        {{1001, 1999}, 375, {1001, 1999}, {1001, 1001}, {1001, 563},  {1001, 1779}, {1001, 750},  {1001, 1334}, {1001, 425}},
        {{2999, 2001}, 375, {2000, 1334}, {2000, 2000}, {2000, 1125}, {1125, 2000}, {2000, 1500}, {1500, 2000}, {2000, 851}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Only the width changes, so the same photo is shown at a different number of points per
        // pixel.
        ui::transitionWindowToSize(*window_, {c.screenWidth, 667});
        const std::pair<CropTemplate, ui::Size> entries[] = {
            {CropTemplate::original, c.original}, {CropTemplate::free, c.original},
            {CropTemplate::r1_1, c.r1_1},         {CropTemplate::r16_9, c.r16_9},
            {CropTemplate::r9_16, c.r9_16},       {CropTemplate::r4_3, c.r4_3},
            {CropTemplate::r3_4, c.r3_4},         {CropTemplate::r235_1, c.r235_1}};
        auto photo = graphics::Image::filled(static_cast<int>(c.photo.width),
                                             static_cast<int>(c.photo.height), {90, 120, 150, 255});
        for (const auto& [entry, expected] : entries) {
            SCOPED_TRACE(::testing::Message()
                         << "entry " << static_cast<int>(entry) << " of " << c.photo.width << " x "
                         << c.photo.height << " at " << c.screenWidth << " points");
            auto crop = open(photo, false);
            select(*crop, entry);
            // Cleared so results[0] is this entry's only report.
            delegate_->results.clear();
            tap(crop->view(), "Done");
            ASSERT_EQ(delegate_->results.size(), 1u);
            const auto size = delegate_->results[0].size;
            EXPECT_EQ(size, expected) << size.width << " x " << size.height;
            ASSERT_TRUE(delegate_->results[0].image);
            EXPECT_EQ(delegate_->results[0].image->width(), expected.width);
            EXPECT_EQ(delegate_->results[0].image->height(), expected.height);
            root_->dismiss(false);
            // Waits for the dismissal to finish before the next open presents from the same root.
            ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
        }
    }
}

// After 1:1 is selected, the templates list is shown (13 entries, segment index 2) and then the
// ratios list again. The 1:1 entry at index 2 must be selected again and the window must not have
// moved.
TEST_F(CropViewControllerTests, SwitchingListsKeepsTheSelectionAndTheWindow) {
    auto crop = open(graphics::Image::filled(400, 300, {10, 10, 10, 255}));
    select(*crop, CropTemplate::r1_1);
    const auto window = windowFrame(*crop);
    crop->cropSegment->onTemplates(*crop->cropSegment->templatesButton.lock());
    EXPECT_EQ(crop->currentCrops.size(), 13u);
    EXPECT_EQ(crop->cropSegment->selectedIndex, 2);
    crop->cropSegment->onRatios(*crop->cropSegment->ratiosButton.lock());
    auto strip = crop->collectionView.lock();
    strip->layoutIfNeeded();
    EXPECT_EQ(strip->indexPathsForSelectedItems(), std::vector<ui::IndexPath>{ui::IndexPath(2, 0)});
    EXPECT_EQ(windowFrame(*crop), window);
}

// Taps each segment button with real touches after scrolling the shown strip to its end. The new
// list's first item must then lie wholly within the visible part of the strip.
TEST_F(CropViewControllerTests, EachListOpensAtItsFirstEntryWhereverTheOtherWasScrolled) {
    auto crop = open(graphics::Image::filled(400, 300, {10, 10, 10, 255}));
    auto strip = crop->collectionView.lock();
    // A finger on the drawn segment button.
    auto touch = [&](const std::shared_ptr<ui::Button>& button) {
        const auto at =
            button->convert(ui::Point{button->bounds().size.width / 2, button->bounds().size.height / 2},
                            static_cast<const ui::View*>(nullptr));
        window_->sendTouches({{1, ui::TouchPhase::began, at}});
        window_->sendTouches({{1, ui::TouchPhase::ended, at}});
        ASSERT_TRUE(runUntil([] { return !ui::AnimationSystem::shared().hasRunningAnimations(); }, 30));
        crop->view()->layoutIfNeeded();
    };
    for (auto next : {crop->cropSegment->templatesButton.lock(), crop->cropSegment->ratiosButton.lock()}) {
        // The list on show scrolled to its end.
        strip->layoutIfNeeded();
        // A scroll is asserted on the line below; without one the test could not tell a reset from
        // an untouched strip.
        strip->setContentOffset(strip->maximumContentOffset());
        ASSERT_GT(strip->contentOffset().x, strip->minimumContentOffset().x) << "the strip does not scroll";
        touch(next);
        ASSERT_EQ(crop->currentCrops.size(), next == crop->cropSegment->templatesButton.lock() ? 13u : 8u);
        auto first = strip->layoutAttributesForItem(ui::IndexPath(0, 0));
        ASSERT_TRUE(first);
        const ui::Rect visible{strip->contentOffset(), strip->bounds().size};
        EXPECT_GE(first->frame.minX(), visible.minX()) << next->currentTitle().value_or("");
        EXPECT_LE(first->frame.maxX(), visible.maxX()) << next->currentTitle().value_or("");
    }
}

// A null image opens a blank canvas. 16:9 reports 2000 × 1125 with no image, and the second Done
// must not report again.
TEST_F(CropViewControllerTests, BlankCanvasReportsItsSizeOnceAndCancelTellsNobody) {
    auto crop = open(nullptr);
    select(*crop, CropTemplate::r16_9);
    tap(crop->view(), "Done");
    tap(crop->view(), "Done");
    ASSERT_EQ(delegate_->results.size(), 1u) << "a second Done never makes a second project";
    EXPECT_FALSE(delegate_->results[0].image);
    EXPECT_EQ(delegate_->results[0].size, (ui::Size{2000, 1125}));
    EXPECT_EQ(delegate_->results[0].crop->template_, CropTemplate::r16_9);

    auto other = std::make_shared<RecordingCropDelegate>();
    // The delegate is replaced before the second open, which is what hands it to the new
    // controller. Cancel on that screen must leave it empty.
    delegate_ = other;
    root_->dismiss(false);
    settle(0.1);
    auto second = open(nullptr);
    tap(second->view(), "Cancel");
    ASSERT_TRUE(runUntil([&] { return !root_->presentedViewController(); }));
    EXPECT_TRUE(other->results.empty());
}

TEST_F(CropViewControllerTests, AVeryWidePictureFillsTheWholeTemplate) {
    // 10:1, red left half and blue right half: the centred Xs Max window shows both.
    std::vector<std::uint8_t> pixels(4 * 4000 * 400);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Pixel index i/4 mod 4000 is the column, so columns below 2000 are red and the rest blue.
        // Green stays 0 from the buffer's zero fill.
        const bool left = (i / 4) % 4000 < 2000;
        pixels[i] = left ? 220 : 0;
        pixels[i + 2] = left ? 0 : 220;
        pixels[i + 3] = 255;
    }
    auto crop = open(graphics::Image::adopt(4000, 400, std::move(pixels)));
    crop->cropSegment->onTemplates(*crop->cropSegment->templatesButton.lock());
    select(*crop, CropTemplate::lwXsMax);
    tap(crop->view(), "Done");
    ASSERT_EQ(delegate_->results.size(), 1u);
    const auto& result = delegate_->results[0];
    ASSERT_TRUE(result.image) << "never a blank project in place of the picture";
    EXPECT_NEAR(result.size.width, 1242, 1);
    EXPECT_NEAR(result.size.height, 2688, 1);
    EXPECT_EQ(result.image->width(), static_cast<int>(result.size.width));
    EXPECT_EQ(result.image->height(), static_cast<int>(result.size.height));
    const int w = result.image->width(), h = result.image->height();
    // A quarter of the way across must be red and three quarters across blue. The template window
    // centred on the 10:1 picture takes in both halves.
    EXPECT_EQ(result.image->pixel(w / 4, h / 2), (graphics::Rgba8{220, 0, 0, 255}));
    EXPECT_EQ(result.image->pixel(3 * w / 4, h / 10), (graphics::Rgba8{0, 0, 220, 255}));
}

TEST_F(CropViewControllerTests, ACropThatCannotBeDrawnSaysSoAndReportsNothing) {
    // 4000:1 at the 2000-pixel limit of the original entry leaves less than a pixel of height.
    auto crop = open(graphics::Image::filled(16000, 4, {90, 90, 90, 255}));
    tap(crop->view(), "Done");
    EXPECT_TRUE(delegate_->results.empty());
    ASSERT_TRUE(runUntil([&] { return crop->presentedViewController() != nullptr; }, 60));
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(crop->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Cannot Crop");
    ASSERT_EQ(alert->actions().size(), 1u);
    // Performing the alert's one action closes only the alert. The crop screen stays presented on
    // root, and nothing is reported.
    alert->performAction(alert->actions()[0]);
    ASSERT_TRUE(runUntil([&] { return !crop->presentedViewController(); }, 60));
    EXPECT_EQ(root_->presentedViewController(), crop) << "the crop screen stays for another try";
    EXPECT_TRUE(delegate_->results.empty());
}

// A 640 × 480 photo cropped to a template must come out at the template's own pixel size.
TEST_F(CropViewControllerTests, TemplatesOnAPhotoRenderAtTheirOwnPixelSize) {
    struct Case {
        CropTemplate entry;
        ui::Size size;
    };
    const Case cases[] = {{CropTemplate::igStory, {1080, 1920}}, {CropTemplate::igSquare, {1080, 1080}}};
    for (const auto& c : cases) {
        auto crop = open(graphics::Image::filled(640, 480, {30, 90, 150, 255}));
        crop->cropSegment->onTemplates(*crop->cropSegment->templatesButton.lock());
        select(*crop, c.entry);
        tap(crop->view(), "Done");
        ASSERT_FALSE(delegate_->results.empty());
        const auto& result = delegate_->results.back();
        EXPECT_EQ(result.size, c.size);
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->width(), c.size.width);
        EXPECT_EQ(result.image->height(), c.size.height);
        root_->dismiss(false);
        settle(0.05);
    }
}

TEST_F(CropViewControllerTests, OrientedPhotosCropTheSameOnceUpright) {
    const std::filesystem::path folder =
        std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "orientation";
    ASSERT_TRUE(std::filesystem::exists(folder / "landscape_1.jpg"));
    std::shared_ptr<const graphics::Image> reference;
    // Each fixture is decoded and made upright with fixedOrientation, then cropped 1:1. The first
    // result is the reference for the other seven.
    for (int i = 1; i <= 8; ++i) {
        auto decoded =
            graphics::imageWithContentsOfFile(folder / ("landscape_" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(decoded) << i;
        auto crop = open(graphics::fixedOrientation(decoded));
        select(*crop, CropTemplate::r1_1);
        tap(crop->view(), "Done");
        ASSERT_EQ(delegate_->results.size(), static_cast<std::size_t>(i));
        auto result = delegate_->results.back().image;
        ASSERT_TRUE(result) << i;
        if (!reference) {
            reference = result;
            // A mirrored picture is far from the reference, so the comparison below can tell.
            ASSERT_GT(blockDifference(*graphics::flippedHorizontally(*reference), *reference), 40);
        } else {
            ASSERT_EQ(result->width(), reference->width()) << i;
            // Block averages away from the middle, where each photo prints its own number.
            EXPECT_LT(blockDifference(*result, *reference), 30) << "landscape_" << i;
        }
        root_->dismiss(false);
        settle(0.05);
    }
}

TEST_F(CropViewControllerTests, SnapshotOfTheCropScreenWithAPhoto) {
    auto photo = graphics::imageWithContentsOfFile(std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" /
                                                   "DSCN0010.jpg");
    ASSERT_TRUE(photo);
    auto crop = open(graphics::fixedOrientation(photo));
    crop->cropSegment->onTemplates(*crop->cropSegment->templatesButton.lock());
    select(*crop, CropTemplate::igStory);
    settle(0.3);
    // Saves the screen with the igStory template selected as a PNG. Nothing about the image's
    // content is asserted.
    auto shot = window_->snapshot();
    ASSERT_TRUE(shot);
    ui::testing::savePNG(*shot, "crop-screen.png");
}

} // namespace
