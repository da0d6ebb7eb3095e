#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "Editor/Menu/BlendingViewController.h"
#include "Editor/Menu/SliderViewController.h"
#include "LayersTestSupport.h"
#include "platform/graphics/ImageCodec.h"

namespace editor_testing {
namespace {

using quorbel::ui::testing::savePNG;

// The editor's menus and panels as a person sees them, saved under the test output folder and checked
// against the looks they are specified with.
class PanelSnapshotTest : public LayersStripTest {
protected:
    std::shared_ptr<const Image> snapshot(const std::string& name) {
        settle();
        auto image = window_->snapshot();
        EXPECT_TRUE(image);
        if (image)
            savePNG(*image, name);
        return image;
    }
    // The colour at a point of `view` (its own coordinates), from a scale-2 snapshot.
    static Rgba8 colourAt(const Image& image, const std::shared_ptr<View>& view, Point local) {
        Point p = view->convert(local, nullptr);
        return image.pixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    }
    static void expectGrey(Rgba8 c, int level, int tolerance, const char* what) {
        EXPECT_NEAR(c.r, level, tolerance) << what;
        EXPECT_NEAR(c.g, level, tolerance) << what;
        EXPECT_NEAR(c.b, level, tolerance) << what;
    }
    // The darkest green level inside a view, from a scale-2 snapshot.
    static int darkestIn(const Image& image, const std::shared_ptr<View>& view) {
        int darkest = 255;
        for (double x = 1; x < view->bounds().width(); x += 1)
            for (double y = 1; y < view->bounds().height(); y += 1)
                darkest = std::min<int>(darkest, colourAt(image, view, {x, y}).g);
        return darkest;
    }
    // A point inside a button's circle, below its number.
    static Point belowNumber(const std::shared_ptr<MenuButton>& b) {
        auto c = b->iconContainer();
        return c->convert(Point{c->bounds().width() / 2, c->bounds().height() - 6}, b.get());
    }
};

TEST_F(PanelSnapshotTest, ToolMenus) {
    struct Case {
        MenuBar::Menu menu;
        std::shared_ptr<MenuViewModel> model;
        const char* file;
        const char* selected; // a mode button in the active look, or none
        const char* value;    // a value button in the normal look
    };
    for (const Case& c :
         {Case{MenuBar::Menu::animate, animateModel(), "menu-animate.png", "Animate", "Strength"},
          Case{MenuBar::Menu::mix, mixModel(), "menu-mix.png", "Erase", "Opacity"},
          Case{MenuBar::Menu::adjustment, adjustModel(2), "menu-adjust.png", nullptr, "Hue"}}) {
        show(c.menu, c.model);
        auto image = snapshot(c.file);
        ASSERT_TRUE(image);
        auto value = button(c.value);
        image = snapshot(c.file);
        expectGrey(colourAt(*image, value, belowNumber(value)), 33, 3, "normal circle is white 0.13");
        if (c.selected) {
            auto mode = button(c.selected);
            image = snapshot(c.file);
            auto container = mode->iconContainer();
            expectGrey(colourAt(*image, container, {4, container->bounds().height() / 2}), 255, 3,
                       "selected circle is white");
            EXPECT_LT(darkestIn(*image, mode->iconView()), 90) << "the selected mode's icon is drawn dark";
        }
        auto segment = editor_->menu->menuSegment;
        auto selector = segment->selectorView;
        expectGrey(colourAt(*image, selector, {selector->bounds().height() / 2, 3}), 33, 3,
                   "segment selector");
    }
}

TEST_F(PanelSnapshotTest, SliderOpen) {
    show(MenuBar::Menu::adjustment, adjustModel(0, 0.5f));
    tap(centreOf(button("Hue")));
    auto slider = openPanel<SliderViewController>();
    ASSERT_TRUE(slider);
    auto image = snapshot("slider-open.png");
    ASSERT_TRUE(image);
    auto capsule = slider->sliderView.lock();
    Rect b = capsule->bounds();
    EXPECT_NEAR(b.width(), 56, 1e-9);
    auto filled = colourAt(*image, capsule, {b.width() / 2, b.height() - 20});
    auto empty = colourAt(*image, capsule, {b.width() / 2, 60});
    EXPECT_GT(filled.r, 215) << "the lower half is filled white";
    EXPECT_LT(empty.r, 120) << "the upper half shows the dark blur";
    // Rounded ends (radius 28): the capsule's corner shows what lies behind, not the fill.
    auto corner = colourAt(*image, capsule, {1, b.height() - 1});
    EXPECT_LT(corner.r, 120);
}

TEST_F(PanelSnapshotTest, BlendingPickerOpen) {
    show(MenuBar::Menu::adjustment, adjustModel(3));
    tap(centreOf(button("Blending")));
    auto picker = openPanel<BlendingViewController>();
    ASSERT_TRUE(picker);
    auto image = snapshot("blending-open.png");
    ASSERT_TRUE(image);
    auto screen = picker->buttons[5]; // index 3
    auto mark = screen->underlabelView();
    expectGrey(colourAt(*image, mark, {mark->bounds().width() - 6, mark->bounds().height() / 2}), 255, 3,
               "the marked row's mark");
    auto panel = picker->sliderView.lock();
    Rect pb = panel->bounds();
    expectGrey(colourAt(*image, panel, {pb.width() - 4, 20}), 61, 4, "the panel");
    // The lower end is rounded: its right corner lies outside the outline and shows the darker button and
    // bar behind, not the panel.
    EXPECT_LT(colourAt(*image, panel, {pb.width() - 2, pb.height() - 2}).r, 45);
}

TEST_F(PanelSnapshotTest, LayersStripWithThreePhotos) {
    model_->layers.clear();
    ids_.clear();
    const char* files[] = {"Canon_40D.jpg", "DSCN0010.jpg", "orientation/landscape_1.jpg"};
    for (int i = 0; i < 3; ++i) {
        auto photo =
            quorbel::graphics::decodeImageFile(std::string(QUORBEL_FIXTURES_DIR "/photos/") + files[i]);
        ASSERT_TRUE(photo) << "missing fixture " << files[i];
        ids_.push_back(add(photo.image, i + 1.0, i != 1, i == 0));
    }
    model_->selectedLayerID = ids_[2];
    show(MenuBar::Menu::animate, animateModel());
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    auto image = snapshot("layers-strip.png");
    ASSERT_TRUE(image);
    auto top = std::dynamic_pointer_cast<LayerCollectionViewCell>(cell(0));
    auto hidden = std::dynamic_pointer_cast<LayerCollectionViewCell>(cell(1));
    auto locked = std::dynamic_pointer_cast<LayerCollectionViewCell>(cell(2));
    ASSERT_TRUE(top && hidden && locked);
    EXPECT_EQ(top->frame().size, (Size{50, 50}));
    EXPECT_NEAR(hidden->frame().minY() - top->frame().maxY(), 9, 1e-9);
    expectGrey(colourAt(*image, top, {25, 1}), 255, 3, "selection frame");
    EXPECT_FALSE(hidden->visibilityView()->isHidden());
    EXPECT_TRUE(top->visibilityView()->isHidden());
    EXPECT_FALSE(locked->lockedIcon()->isHidden());
    EXPECT_TRUE(top->lockedIcon()->isHidden());
    // The hidden layer's photo is darkened by its overlay.
    auto darkened = colourAt(*image, hidden, {8, 40});
    EXPECT_LT(darkened.r + darkened.g + darkened.b, 3 * 110);
}

TEST_F(PanelSnapshotTest, LayerMenuShowsItsIcons) {
    model_->selectedLayerID = ids_[2];
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    tap(centreOf(cell(0)));
    auto menu =
        std::dynamic_pointer_cast<LayersExtendedMenuViewController>(editor_->presentedViewController());
    ASSERT_TRUE(menu);
    advance(1);
    auto image = snapshot("layer-menu.png");
    ASSERT_TRUE(image);
    // Every row shows its icon in the dark tint on the white row, not white on white.
    for (const auto& v : menu->stackView.lock()->arrangedSubviews()) {
        auto row = std::dynamic_pointer_cast<LayersExtendedOption>(v);
        EXPECT_LT(darkestIn(*image, row->imageView()), 90) << row->titleView()->text();
    }
}

} // namespace
} // namespace editor_testing
