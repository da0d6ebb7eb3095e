/*
 * Provides the layout arithmetic, ordering and date text for the project browser grid as free
 * functions with no shared state.
 */
#include "HomeProjects/HomeProjectsGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DateFormatter.h"

using namespace quorbel;

HomeProjectsGridMetrics homeProjectsGridMetrics(double width, ui::UserInterfaceSizeClass sizeClass) {
    bool regular = sizeClass == ui::UserInterfaceSizeClass::regular;
    double s = regular ? 35 : 20;
    double target = regular ? 210 : 160;
    // The column estimate is the width divided by one target item plus half a gap. Below two, two
    // columns are used. Compact at 375: n = 375 / 170 ≈ 2.2, which rounds to 2, so side = (375 -
    // 20) / 2 = 177.5.
    double n = width / (s * 0.5 + target);
    if (n < 2)
        return {s, (width - s) * 0.5};
    double columns = std::round(n);
    return {s, (width - s * (columns - 1)) / columns};
}

std::vector<std::shared_ptr<ProjectМО>> sortedByLastUpdate(std::vector<std::shared_ptr<ProjectМО>> projects) {
    auto seconds = [](const std::shared_ptr<ProjectМО>& p) {
        auto date = p->dateLastUpdate();
        // A project with no date gets minus infinity, so it sorts after every dated one.
        return date ? date->timeIntervalSince1970() : -INFINITY;
    };
    // Sorts the vector taken by value and returns it, leaving the caller's vector as it was.
    std::stable_sort(projects.begin(), projects.end(),
                     [&](const auto& a, const auto& b) { return seconds(a) > seconds(b); });
    return projects;
}

std::string projectDateText(const foundation::Date& date, const std::string& locale,
                            std::optional<int> timeZoneOffsetSeconds) {
    foundation::DateFormatter formatter;
    formatter.setTimeZoneOffsetSeconds(timeZoneOffsetSeconds);
    // An empty locale leaves the formatter's default locale in place.
    if (!locale.empty())
        formatter.setLocale(locale);
    formatter.setLocalizedDateFormatFromTemplate("dd/MM/yyyy HH:mm");
    return formatter.string(date);
}
