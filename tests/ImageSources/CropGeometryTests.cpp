/*
 * Tests the crop screen's geometry, all as free functions on sizes, rects and insets. The insets
 * are ordered top, leading, bottom, trailing. One group of functions centres a window of an
 * entry's aspect in the shown view. Another turns a window in points into an output pixel size,
 * limited to 2000 pixels on the longer side for ratio entries only. Others size a blank canvas,
 * centre a short strip and keep a window inside the view with a minimum side. The render tests use
 * synthetic images, quadrants or smooth waves, so each output colour tells which source pixel it
 * came from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "ImageSources/CropGeometry.h"
#include "platform/graphics/Resample.h"

using namespace quorbel;
using CropGeometry::Insets;

namespace {

// The 1:1 case on 300 × 400 gives a 300 × 300 window, with the 100 points left over split into 50
// above and 50 below. For 16:9 the window is 300 / (16/9) = 168.75 high, so the top inset is 200 −
// 84.375. A template size counts by its aspect: 1080 × 1920 on 300 × 400 is 400 × 0.5625 = 225
// wide, leaving 37.5 on each side. The original entry has neither a size nor a ratio and gets no
// insets.
TEST(CropGeometryTests, EntriesCentreTheLargestWindowOfTheirAspect) {
    struct Case {
        const char* name;
        std::optional<ui::Size> size;
        std::optional<double> ratio;
        ui::Size view;
        std::optional<Insets> insets;
    } cases[] = {
        {"original", std::nullopt, std::nullopt, {300, 400}, std::nullopt},
        {"1:1 on portrait", std::nullopt, 1.0, {300, 400}, Insets{50, 0, 50, 0}},
        {"16:9 on portrait", std::nullopt, 16.0 / 9, {300, 400}, Insets{200 - 84.375, 0, 200 - 84.375, 0}},
        {"9:16 on square", std::nullopt, 0.5625, {320, 320}, Insets{0, 70, 0, 70}},
        {"igStory 1080x1920 on 3:4",
         ui::Size{1080, 1920},
         std::nullopt,
         {300, 400},
         Insets{0, 37.5, 0, 37.5}},
        {"fbCover 1280x720 on square", ui::Size{1280, 720}, std::nullopt, {320, 320}, Insets{70, 0, 70, 0}},
    };
    for (const auto& c : cases) {
        const auto got = CropGeometry::insetsForAspect(c.size, c.ratio, c.view);
        ASSERT_EQ(got.has_value(), c.insets.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(got->top, c.insets->top, 1e-9) << c.name;
            EXPECT_NEAR(got->leading, c.insets->leading, 1e-9) << c.name;
            // The window must sit exactly in the middle: opposite insets are compared for
            // equality, not nearness.
            EXPECT_EQ(got->top, got->bottom) << c.name;
            EXPECT_EQ(got->leading, got->trailing) << c.name;
        }
    }
}

// The image is shown at its own aspect, so pixels per point = image width / view width. In the
// first case, 3000 / 300 = 10, so the full window is 3000 × 4000, halved to fit the 2000 limit as
// 1500 × 2000. A template is scaled to its own height instead and never clamped. For lwXsMax that
// is 2688 / 400 = 6.72 pixels per point, so 184.6 points give 1240.5, which floors to 1240. In the
// last case a 250-point view of 1000 pixels gives 4 per point, so 125 × 250 becomes 500 × 1000.
TEST(CropGeometryTests, OutputSizesFollowTheEntryAndClampOnlyRatios) {
    struct Case {
        const char* name;
        ui::Size image;
        std::optional<ui::Size> target;
        ui::Size view;
        ui::Rect window;
        int width, height;
    } cases[] = {
        {"original 3000x4000 clamped", {3000, 4000}, std::nullopt, {300, 400}, {0, 0, 300, 400}, 1500, 2000},
        {"original 1200x900 kept", {1200, 900}, std::nullopt, {400, 300}, {0, 0, 400, 300}, 1200, 900},
        {"lwXsMax never clamped",
         {3000, 4000},
         ui::Size{1242, 2688},
         {300, 400},
         {57.7, 0, 184.6, 400},
         1240,
         2688},
        {"igStory", {3000, 4000}, ui::Size{1080, 1920}, {300, 400}, {37.5, 0, 225, 400}, 1080, 1920},
        {"half window of a 1000 square", {1000, 1000}, std::nullopt, {250, 250}, {0, 0, 125, 250}, 500, 1000},
    };
    for (const auto& c : cases) {
        const auto out = CropGeometry::output(c.image, c.target, c.view, c.window, 2000);
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
    }
}

TEST(CropGeometryTests, SidesAHairShortOfWholePixelsKeepThemAndOthersAreFloored) {
    // Windows as layout and arithmetic leave them: a ten-billionth of a point off the entry's shape.
    const double hair = 1e-10;
    // The view has the 322 × 466 picture's aspect, so every point holds 322 / 300 pixels each way.
    const ui::Size portrait{300, 300.0 * 466 / 322};
    struct Case {
        const char* name;
        ui::Size image;
        std::optional<ui::Size> target;
        ui::Size view;
        ui::Rect window;
        int width, height;
    } cases[] = {
        {"1:1 on 322 x 466", {322, 466}, std::nullopt, portrait, {0, 60, 300 - hair, 300 + hair}, 322, 322},
        {"321.46 x 322.54 pixels", {322, 466}, std::nullopt, portrait, {0, 60, 299.5, 300.5}, 321, 322},
        {"the whole picture",
         {322, 466},
         std::nullopt,
         portrait,
         {0, 0, 300 - hair, portrait.height - hair},
         322,
         466},
        {"16:9 clamped to 2000",
         {4000, 3000},
         std::nullopt,
         {400, 300},
         {0, 37.5, 400 - hair, 225},
         2000,
         1125},
        {"lwXsMax",
         {3000, 4000},
         ui::Size{1242, 2688},
         {300, 400},
         {57.6, 0, 400.0 * 1242 / 2688 - hair, 400},
         1242,
         2688},
    };
    for (const auto& c : cases) {
        const auto out = CropGeometry::output(c.image, c.target, c.view, c.window, 2000);
        EXPECT_EQ(out.width, c.width) << c.name;
        EXPECT_EQ(out.height, c.height) << c.name;
    }
}

// Every case matches the window multiplied by 2000 / 320 = 6.25. For example, a 320 × 180 window
// gives 2000 × 1125 and a 180 × 320 window gives 1125 × 2000.
TEST(CropGeometryTests, BlankCanvasIsTheWindowOnA2000Square) {
    struct Case {
        const char* name;
        ui::Rect window;
        ui::Size size;
    } cases[] = {
        {"original", {0, 0, 320, 320}, {2000, 2000}},
        {"16:9", {0, 70, 320, 180}, {2000, 1125}},
        {"9:16 and igStory alike", {70, 0, 180, 320}, {1125, 2000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CropGeometry::blankOutputSize({320, 320}, c.window), c.size) << c.name;
}

TEST(CropGeometryTests, StripCentresShortRowsOnly) {
    // A row long enough for its strip, such as 8 items in 320 points, gets no inset. Three items
    // are centred with 63 points on the leading side. A single item in 56 points gets no inset.
    EXPECT_EQ(CropGeometry::stripInset(8, 320), 0);
    EXPECT_EQ(CropGeometry::stripInset(3, 320), 63);
    EXPECT_EQ(CropGeometry::stripInset(1, 56), 0);
}

TEST(CropGeometryTests, WindowsStayInsideAndKeepAMinimumSize) {
    // The returned x comes from the horizontal pair of insets and y from the vertical pair. A
    // negative leading or top inset is returned as is. A negative trailing or bottom inset is
    // returned negated: trailing −3 gives x = 3 and bottom −2 gives y = 2. When no inset is
    // negative, both are 0.
    EXPECT_EQ(CropGeometry::keepWindowInside({-5, 3, 5, -3}), (ui::Point{3, -5}));
    EXPECT_EQ(CropGeometry::keepWindowInside({2, -4, -2, 4}), (ui::Point{-4, 2}));
    EXPECT_EQ(CropGeometry::keepWindowInside({1, 1, 1, 1}), (ui::Point{0, 0}));

    // Only flagged edges are clamped. Here top −10 and leading −20 rise to 0, while the unflagged
    // 5s stay.
    const std::array<bool, 4> topLeading{true, true, false, false};
    EXPECT_EQ(CropGeometry::clampFlaggedEdges({-10, -20, 5, 5}, topLeading, {300, 400}, 44),
              (Insets{0, 0, 5, 5}));
    // Unflagged edges may stay outside; flagged ones never cross the opposite edge.
    EXPECT_EQ(CropGeometry::clampFlaggedEdges({-10, 290, -1, 5}, {false, true, false, false}, {300, 400}, 44),
              (Insets{-10, 300 - 5 - 44, -1, 5}));
    // The top edge may go no lower than the view's 400 less the 44-point minimum less the bottom
    // inset of 0, which is 356.
    EXPECT_EQ(CropGeometry::clampFlaggedEdges({500, 0, 0, 0}, {true, false, false, false}, {300, 400}, 44),
              (Insets{400 - 44, 0, 0, 0}));
    // The same limit applies to a flagged bottom edge: 400 − 44 − 0 = 356.
    EXPECT_EQ(CropGeometry::clampFlaggedEdges({0, 0, 500, 0}, {false, false, true, false}, {300, 400}, 44),
              (Insets{0, 0, 400 - 44, 0}));
}

TEST(CropGeometryTests, RenderingShowsExactlyWhatLiesUnderTheWindow) {
    // Four 100x100 quadrants: red, green / blue, white.
    std::vector<std::uint8_t> pixels(200 * 200 * 4);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const graphics::Rgba8 colour =
                y < 100 ? (x < 100 ? graphics::Rgba8{255, 0, 0, 255} : graphics::Rgba8{0, 255, 0, 255})
                        : (x < 100 ? graphics::Rgba8{0, 0, 255, 255} : graphics::Rgba8{255, 255, 255, 255});
            std::memcpy(&pixels[4 * (static_cast<std::size_t>(y) * 200 + x)], &colour, 4);
        }
    auto image = graphics::Image::adopt(200, 200, std::move(pixels));
    // The view shows the image at 100x100 points; the window covers the right half, lower three quarters.
    const ui::Size view{100, 100};
    // The 200-pixel image is shown at 100 points, so there are 2 pixels per point. The window's 50
    // × 75 points become 100 × 150 pixels, read from source x 100–200 and y 50–200.
    const auto out = CropGeometry::output({200, 200}, std::nullopt, view, {50, 25, 50, 75}, 2000);
    ASSERT_EQ(out.width, 100);
    ASSERT_EQ(out.height, 150);
    auto rendered = CropGeometry::render(*image, out, view);
    ASSERT_TRUE(rendered);
    // Output row 30 reads source row 50 + 30 = 80, in the green quadrant. Row 120 reads 170, in
    // the white one.
    EXPECT_EQ(rendered->pixel(50, 30), (graphics::Rgba8{0, 255, 0, 255}));      // green, top
    EXPECT_EQ(rendered->pixel(50, 120), (graphics::Rgba8{255, 255, 255, 255})); // white, bottom
    EXPECT_EQ(rendered->pixel(2, 2), (graphics::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(rendered->pixel(97, 147), (graphics::Rgba8{255, 255, 255, 255}));
    // A window reaching past the picture shows opaque black there; an empty output is refused.
    auto outside = CropGeometry::output({200, 200}, std::nullopt, view, {80, 0, 40, 40}, 2000);
    auto spill = CropGeometry::render(*image, outside, view);
    ASSERT_TRUE(spill);
    EXPECT_EQ(spill->pixel(70, 10), (graphics::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(spill->pixel(10, 10), (graphics::Rgba8{0, 255, 0, 255}));
    EXPECT_FALSE(CropGeometry::render(
        *image, CropGeometry::output({200, 200}, std::nullopt, view, {0, 0, 0, 10}, 2000), view));
}

// Smooth waves of different periods along x (red) and y (green), so a colour tells where it was read.
double redAt(double x) {
    // Amplitude 100 about 128 keeps both waves within 28 to 228, so rounding to a byte never
    // clips. The periods of 61 and 47 pixels make a neighbouring read differ visibly.
    return 128 + 100 * std::sin(2 * std::numbers::pi * x / 61);
}
double greenAt(double y) {
    return 128 + 100 * std::sin(2 * std::numbers::pi * y / 47);
}
// Red depends only on x and green only on y. Blue is a checkerboard of 97-pixel tiles, which the
// tests here do not check against.
std::shared_ptr<const graphics::Image> waves(int width, int height) {
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[4 * (static_cast<std::size_t>(y) * width + x)];
            p[0] = static_cast<std::uint8_t>(std::lround(redAt(x)));
            p[1] = static_cast<std::uint8_t>(std::lround(greenAt(y)));
            p[2] = static_cast<std::uint8_t>((x / 97 + y / 97) % 2 ? 200 : 40);
            p[3] = 255;
        }
    return graphics::Image::adopt(width, height, std::move(pixels));
}

// The image view the crop screen gives a picture: its aspect, as large as fits the 343 x 427 point area.
ui::Size fittedView(int width, int height) {
    // For example, 640 × 480 gives k = min(0.536, 0.890) = 0.536, so the view is 343 × 257.25, the
    // window used by the first ordinary case.
    const double k = std::min(343.0 / width, 427.0 / height);
    return {width * k, height * k};
}

// The window of the entry's aspect, centred in the view.
ui::Rect windowFor(ui::Size target, ui::Size view) {
    // Built from the template's size, so the window has the output's aspect.
    const auto insets = *CropGeometry::insetsForAspect(target, std::nullopt, view);
    return {insets.leading, insets.top, view.width - insets.leading - insets.trailing,
            view.height - insets.top - insets.bottom};
}

// Very long or tall pictures cropped to a template must still give the template's size, within a
// pixel. Every sampled output pixel must show the picture, never a fill colour.
TEST(CropGeometryTests, ExtremeAspectsCropToTheTemplatesSizeWithThePicturesPixels) {
    struct Case {
        const char* name;
        int width, height;
        ui::Size target;
    } cases[] = {
        {"6:1 on Xs Max", 2400, 400, {1242, 2688}},
        {"10:1 on Xs Max", 4000, 400, {1242, 2688}},
        {"8.5:1 on a story", 3400, 400, {1080, 1920}},
        {"1:12.8 on a 1280 x 720 cover", 400, 5120, {1280, 720}},
        {"1:15 on a 1280 x 720 landscape", 600, 9000, {1280, 720}},
        {"4:3 on a story", 4000, 3000, {1080, 1920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = waves(c.width, c.height);
        const auto view = fittedView(c.width, c.height);
        const auto window = windowFor(c.target, view);
        const auto out =
            CropGeometry::output({double(c.width), double(c.height)}, c.target, view, window, 2000);
        ASSERT_NEAR(out.width, c.target.width, 1);
        ASSERT_NEAR(out.height, c.target.height, 1);
        auto rendered = CropGeometry::render(*image, out, view);
        ASSERT_TRUE(rendered);
        ASSERT_EQ(rendered->width(), out.width);
        ASSERT_EQ(rendered->height(), out.height);
        // Each output pixel shows the picture at the point under it in the window.
        for (double fy : {0.1, 0.3, 0.5, 0.7, 0.9})
            for (double fx : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const int ox = static_cast<int>(fx * out.width), oy = static_cast<int>(fy * out.height);
                // Maps the centre of output pixel ox back through the window into view points,
                // then into source pixels. The final −0.5 turns that position into pixel-centre
                // indices, the coordinates redAt and greenAt were drawn at.
                const double sx =
                    (window.origin.x + (ox + 0.5) * window.size.width / out.width) * c.width / view.width -
                    0.5;
                const double sy = (window.origin.y + (oy + 0.5) * window.size.height / out.height) *
                                      c.height / view.height -
                                  0.5;
                const auto pixel = rendered->pixel(ox, oy);
                // A tolerance of 5 levels allows for resampling; any sample taken outside the
                // picture or at the wrong place would miss by far more.
                EXPECT_NEAR(pixel.r, redAt(sx), 5) << ox << "," << oy;
                EXPECT_NEAR(pixel.g, greenAt(sy), 5) << ox << "," << oy;
                EXPECT_EQ(pixel.a, 255);
            }
    }
}

// The rendered crop must match, to within one level per channel, the whole picture scaled by
// Lanczos to out.scale times the view and then cut at out.crop. This ties render to that same
// scale-then-cut result, not just to the right size.
TEST(CropGeometryTests, OrdinaryPicturesRenderAsTheWholeScaledPictureCutAtTheWindow) {
    struct Case {
        const char* name;
        int width, height;
        std::optional<ui::Size> target;
        ui::Rect window; // in the fitted view
    } cases[] = {
        {"original, whole", 640, 480, std::nullopt, {0, 0, 343, 257.25}},
        {"free window off centre", 640, 480, std::nullopt, {31.3, 17.8, 200.1, 150.6}},
        {"story of a portrait photo, enlarged", 600, 800, ui::Size{1080, 1920}, {60.1, 0, 180.1, 320.2}},
        {"square template of a big photo, reduced", 3000, 2000, ui::Size{1080, 1080}, {90, 10, 200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = waves(c.width, c.height);
        const auto view = fittedView(c.width, c.height);
        const auto out =
            CropGeometry::output({double(c.width), double(c.height)}, c.target, view, c.window, 2000);
        auto rendered = CropGeometry::render(*image, out, view);
        ASSERT_TRUE(rendered);
        // The whole picture drawn at the output's scale, then the window cut out of it.
        auto whole = graphics::lanczosScaled(*image, static_cast<int>(std::round(out.scale * view.width)),
                                             static_cast<int>(std::round(out.scale * view.height)));
        ASSERT_TRUE(whole);
        // The crop origin is rounded to a whole pixel of the scaled picture, and the checks below
        // make sure the cut stays inside it.
        const int left = static_cast<int>(std::round(out.crop.origin.x));
        const int top = static_cast<int>(std::round(out.crop.origin.y));
        ASSERT_LE(left + out.width, whole->width());
        ASSERT_LE(top + out.height, whole->height());
        int worst = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const auto a = rendered->pixel(x, y), b = whole->pixel(x + left, y + top);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
