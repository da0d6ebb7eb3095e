/*
 * Exercises three helpers of the home screen's project grid, each called directly with fixed
 * inputs and no window. The first checks the grid's spacing and item side for a given width and
 * size class. The second checks that projects are ordered newest first. The third checks the text
 * a project date is shown as.
 */
#include <gtest/gtest.h>

#include "HomeProjects/HomeProjectsGrid.h"
#include "tests/Model/ModelTestSupport.h"

using namespace quorbel;
using ui::UserInterfaceSizeClass;

namespace {

// Each case holds the item side the columns leave once the gaps are taken off. For example, at 375
// points compact, the gap is 20 and two columns fit, so the side is (375 − 20) / 2 = 177.5. At 300
// points there are still two columns, so the side is (300 − 20) / 2 = 140.
TEST(HomeProjectsGridTest, ItemSideAndSpacingFollowTheWidthAndSizeClass) {
    struct Case {
        double width;
        UserInterfaceSizeClass sizeClass;
        double spacing;
        double side;
    } cases[] = {
        {375, UserInterfaceSizeClass::compact, 20, 177.5},            // 375 / 170 ≈ 2.2 → two columns
        {768, UserInterfaceSizeClass::regular, 35, (768.0 - 70) / 3}, // 768 / 227.5 ≈ 3.38 → three
        {300, UserInterfaceSizeClass::compact, 20, 140},              // narrower than two targets
        {1000, UserInterfaceSizeClass::regular, 35, (1000.0 - 35 * 3) / 4}, // 1000 / 227.5 ≈ 4.4 → four
        {765, UserInterfaceSizeClass::compact, 20, (765.0 - 20 * 4) / 5},   // 765 / 170 = 4.5 → five
    };
    for (const auto& c : cases) {
        auto metrics = homeProjectsGridMetrics(c.width, c.sizeClass);
        EXPECT_DOUBLE_EQ(metrics.spacing, c.spacing) << c.width;
        EXPECT_NEAR(metrics.itemSide, c.side, 1e-9) << c.width;
    }
}

// Projects a, c and e share 100 seconds. The expected order b, d, a, c, e puts 300 before 200
// before 100, and keeps the three equal dates in the order they were passed in, so the sort must
// be stable.
TEST(HomeProjectsGridTest, LatestChangeFirstAndEqualDatesKeepTheStoreOrder) {
    modeltest::TempHome home;
    auto container = modeltest::projectsContainer(home.path());
    auto make = [&](double seconds) {
        auto project = ProjectМО::make(container->viewContext());
        project->setDateLastUpdate(foundation::Date(seconds));
        return project;
    };
    auto a = make(100), b = make(300), c = make(100), d = make(200), e = make(100);
    auto sorted = sortedByLastUpdate({a, b, c, d, e});
    EXPECT_EQ(sorted, (std::vector<std::shared_ptr<ProjectМО>>{b, d, a, c, e}));
}

// The expected text has the year 2024 for a date whose week-based year is 2025. Its hour is the
// 12:00 UTC of the timestamp.
TEST(HomeProjectsGridTest, DatesShowTheCalendarYearAroundNewYear) {
    // 30 December 2024 is in week 1 of the week-based year 2025.
    foundation::Date date(1735560000); // 2024-12-30 12:00:00 UTC
    auto text = projectDateText(date, "en_GB", 0);
    EXPECT_EQ(text, "30/12/2024, 12:00");
}

} // namespace
