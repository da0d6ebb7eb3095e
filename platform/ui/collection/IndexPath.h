#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace quorbel::ui {

// An item's place in a collection: section, then item. Constructed as the phone toolkit's (item, section).
struct IndexPath {
    int section = 0;
    int item = 0;

    IndexPath() = default;
    IndexPath(int item, int section) : section(section), item(item) {}
    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;
};

} // namespace quorbel::ui

template <> struct std::hash<quorbel::ui::IndexPath> {
    std::size_t operator()(const quorbel::ui::IndexPath& p) const noexcept {
        return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^
                                      static_cast<unsigned>(p.item));
    }
};
