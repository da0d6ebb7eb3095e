#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/ManagedObjects.h"
#include "platform/foundation/Date.h"
#include "platform/ui/TraitCollection.h"

// The browser grid's square items and row gap for a grid `width` points wide: a target width of 210 pt and
// a 35 pt gap in regular width (160 pt and 20 pt in compact), as many columns as fit (rounded, at least two).
struct HomeProjectsGridMetrics {
    double spacing = 0;
    double itemSide = 0;
};
HomeProjectsGridMetrics homeProjectsGridMetrics(double width, quorbel::ui::UserInterfaceSizeClass sizeClass);

// Latest change first; projects changed at the same moment keep the order they came in.
std::vector<std::shared_ptr<ProjectМО>> sortedByLastUpdate(std::vector<std::shared_ptr<ProjectМО>> projects);

// A project's last-change date for its cell, from the template "dd/MM/yyyy HH:mm" in the current locale
// (calendar year: the week-based year would show the wrong year around New Year).
std::string projectDateText(const quorbel::foundation::Date& date, const std::string& locale = {},
                            std::optional<int> timeZoneOffsetSeconds = std::nullopt);
