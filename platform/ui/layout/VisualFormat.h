#pragma once

#include "platform/ui/layout/LayoutConstraint.h"

#include <optional>
#include <string>
#include <vector>

namespace quorbel::ui {

struct VisualFormatResult {
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    // Set when the format could not be parsed; then constraints is empty.
    std::optional<std::string> error;
};

// The visual format language: an optional "H:" or "V:" orientation, "|" for the superview's edge,
// "[name]" or "[name(predicates)]" for a view, connections "-" (standard 8 pt), "-12-", "-(>=20@750)-",
// nothing (adjacent). Predicates are comma separated: an optional relation (==, <=, >=), a number, a
// metric name or a view name, and an optional "@priority".
VisualFormatResult parseVisualFormat(const std::string& format, LayoutFormatOptions options,
                                     const LayoutMetrics& metrics, const LayoutViews& views);

} // namespace quorbel::ui
