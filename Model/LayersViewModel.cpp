/*
 * Formats order values for layer descriptions, gives the panel's entries a fixed bottom-first
 * sequence and looks entries up by id.
 */
#include "Model/LayersViewModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string doubleDescription(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[64];
    // std::to_chars with no format gives the shortest text that reads back as the same value, and
    // 64 bytes holds any double. For example, 2 gives "2", which becomes "2.0" below, while 1e16
    // gives "1e+16", which is kept as is.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string LayersViewModel::Layer::description() const {
    return id.uuidString() + " -> order:" + doubleDescription(order);
}

bool LayersViewModel::isOrderedBefore(const Layer& a, const Layer& b) {
    if (a.order != b.order) {
        return a.order < b.order;
    }
    return a.id < b.id;
}

std::vector<std::shared_ptr<LayersViewModel::Layer>> LayersViewModel::sortedLayers() const {
    std::vector<std::shared_ptr<Layer>> sorted(layers.begin(), layers.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return isOrderedBefore(*a, *b); });
    return sorted;
}

std::shared_ptr<LayersViewModel::Layer> LayersViewModel::layer(const quorbel::foundation::UUID& id) const {
    // A linear scan. With two entries of one id, which one comes back depends on the set's
    // iteration order.
    for (const auto& entry : layers) {
        if (entry->id == id) {
            return entry;
        }
    }
    return nullptr;
}
