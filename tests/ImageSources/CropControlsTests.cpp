/*
 * Tests the two small controls of the crop screen. The first is the collection cell that previews
 * a crop entry, as an aspect-shaped inner view or as a tinted icon. The second is the two-button
 * segment view that switches between the ratios list and the templates list. Cells come from their
 * nib and are configured with entries looked up by template in a CropModel. Icon tests point the
 * image assets at the source tree's resources first. The segment's taps are checked through a
 * delegate that records each index it is told.
 */
#include <gtest/gtest.h>

#include "ImageSources/CropCollectionViewCell.h"
#include "ImageSources/CropSegmentView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"

#include <cmath>
#include <filesystem>

using namespace quorbel;

namespace {

// Looks in the ratios list first, then the templates list, and returns the first entry with that
// template. It throws when neither list has one, so a bad case fails the test instead of returning
// a reference to nothing.
const CropModel::Crop& entry(const CropModel& model, CropTemplate which) {
    for (const auto* list : {&model.ratios, &model.templates})
        for (const auto& crop : *list)
            if (crop.template_ == which)
                return crop;
    throw std::logic_error("no such entry");
}

// Only the free entry is expected to draw a border, of width 2. After layout, the inner view's
// width over its height must come within 0.05 of the entry's ratio. For 16:9 that ratio is about
// 1.78.
TEST(CropCollectionViewCellTests, ConfigureShowsEachEntrysAspect) {
    CropModel model;
    struct Case {
        CropTemplate which;
        double ratio;
        double border;
    } cases[] = {
        {CropTemplate::r16_9, 16.0 / 9, 0},    {CropTemplate::igSquare, 1, 0},
        {CropTemplate::twPortrait, 0.5625, 0}, {CropTemplate::free, 1, 2},
        {CropTemplate::original, 8, 0},
    };
    for (const auto& c : cases) {
        auto cell = CropCollectionViewCell::loadFromNib();
        cell->configure(entry(model, c.which));
        EXPECT_DOUBLE_EQ(cell->ratio, c.ratio) << static_cast<int>(c.which);
        EXPECT_EQ(cell->innerView.lock()->borderWidth(), c.border) << static_cast<int>(c.which);
        cell->layoutIfNeeded();
        const auto size = cell->innerView.lock()->frame().size;
        EXPECT_NEAR(size.width / size.height, c.ratio, 0.05) << static_cast<int>(c.which);
    }
}

TEST(CropCollectionViewCellTests, TemplatesShowTheirIconTintedForTheSelectionState) {
    ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    // The model is given an image loader here, so the templates carry icons; the default model at
    // 219 is checked only for ratios and borders.
    CropModel model([](const std::string& name) { return ui::ImageAssets::named(name); });
    auto cell = CropCollectionViewCell::loadFromNib();
    cell->configure(entry(model, CropTemplate::igSquare));
    cell->layoutIfNeeded();
    auto icon = cell->imageView.lock();
    ASSERT_TRUE(icon->image());
    EXPECT_EQ(icon->frame().size, (ui::Size{18, 18}));
    EXPECT_EQ(icon->tintColor(), ui::Color::white());
    // Selection flips the icon's tint from white to black.
    cell->setSelected(true);
    EXPECT_EQ(icon->tintColor(), ui::Color::black());
}

TEST(CropCollectionViewCellTests, ReconfiguringKeepsOneAspectConstraintAndReuseClearsTheOutline) {
    CropModel model;
    auto cell = CropCollectionViewCell::loadFromNib();
    // Configuring twice must leave only the newest aspect constraint active. Here the free entry's
    // constraint goes off and the 4:3 one, with a multiplier of 4/3, stays on.
    cell->configure(entry(model, CropTemplate::free));
    auto first = cell->ratioConstraint;
    cell->configure(entry(model, CropTemplate::r4_3));
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(cell->ratioConstraint->isActive());
    EXPECT_EQ(cell->ratioConstraint->multiplier(), 4.0 / 3);
    // Reuse must clear the outline the free entry drew and the selection.
    cell->prepareForReuse();
    EXPECT_EQ(cell->innerView.lock()->borderWidth(), 0);
    EXPECT_FALSE(cell->isSelected());
    cell->setSelected(true);
    EXPECT_EQ(cell->outerView.lock()->backgroundColor(), ui::Color::white());
    EXPECT_EQ(cell->innerView.lock()->backgroundColor(), ui::Color::rgba(0.92, 0.92, 0.92, 1));
}

// Keeps every index the segment view reports, in the order it reports them.
class SegmentListener : public CropSegmentViewDelegate {
public:
    std::vector<int> told;
    void segmentChanged(int index) override { told.push_back(index); }
};

// The template cell tints its icon, so the services are told apart by the icons' shapes alone: each pair of
// alpha masks differs over a good part of the two shapes.
TEST(CropCollectionViewCellTests, TemplateIconsDifferInShape) {
    ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    const char* names[] = {"icon-instagram", "icon-facebook", "icon-snapchat", "icon-twitter", "icon-apple"};
    std::vector<std::shared_ptr<const graphics::Image>> icons;
    for (const char* name : names) {
        icons.push_back(ui::ImageAssets::named(name));
        ASSERT_TRUE(icons.back()) << name;
    }
    for (std::size_t i = 0; i < icons.size(); ++i)
        for (std::size_t j = i + 1; j < icons.size(); ++j) {
            const auto &a = *icons[i], &b = *icons[j];
            ASSERT_EQ(a.width(), b.width());
            ASSERT_EQ(a.height(), b.height());
            int either = 0, one = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    // A pixel counts as inside a shape when its alpha is at least 128. `either`
                    // counts the union of the two shapes and `one` counts the pixels inside just
                    // one of them. With a union of 1000 pixels and 400 inside one only, the ratio
                    // is 0.4 and the pair passes.
                    const bool inA = a.pixel(x, y).a >= 128, inB = b.pixel(x, y).a >= 128;
                    either += inA || inB;
                    one += inA != inB;
                }
            // An empty union would make the ratio below a division by zero.
            ASSERT_GT(either, 0);
            EXPECT_GE(static_cast<double>(one) / either, 0.35)
                << names[i] << " and " << names[j] << " look alike";
        }
    ui::ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
}

// sendActions fires the buttons' touch-up action with no window or touches. The templates button
// reports 2 and the ratios button reports 0, in that order. The ratios button is the first of the
// two in `buttons`.
TEST(CropSegmentViewTests, TapsReportZeroForRatiosAndTwoForTemplates) {
    auto segment = CropSegmentView::loadFromNib();
    auto listener = std::make_shared<SegmentListener>();
    segment->delegate = listener;
    segment->templatesButton.lock()->sendActions(ui::ControlEvent::touchUpInside);
    EXPECT_EQ(segment->selectedIndex, 2);
    segment->ratiosButton.lock()->sendActions(ui::ControlEvent::touchUpInside);
    EXPECT_EQ(listener->told, (std::vector<int>{2, 0}));
    EXPECT_EQ(segment->buttons.size(), 2u);
    EXPECT_EQ(segment->buttons[0], segment->ratiosButton.lock());
}

} // namespace
