#pragma once

#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// The layers panel's plain description of a project's layers, free of the store. The panel and the
// commands edit its entries in place while the panel is open.
class LayersViewModel {
public:
    class Layer {
    public:
        Layer(std::shared_ptr<const quorbel::graphics::Image> image, quorbel::foundation::UUID id,
              double order, bool isVisible, bool isLocked)
            : image(std::move(image)), id(id), order(order), isVisible(isVisible), isLocked(isLocked) {}

        // "<UUID> -> order:<order>", the order printed like a Double (2 prints as "2.0").
        std::string description() const;

        std::shared_ptr<const quorbel::graphics::Image> image;
        quorbel::foundation::UUID id;
        double order;
        bool isVisible;
        bool isLocked;
    };

    // A set by identity: two entries are the same only when they are the same object.
    std::unordered_set<std::shared_ptr<Layer>> layers;
    std::optional<quorbel::foundation::UUID> selectedLayerID;

    // The entries bottom first: ascending order, equal orders by id, so every reader agrees.
    std::vector<std::shared_ptr<Layer>> sortedLayers() const;
    // The entry of the layer with that id, or nullptr.
    std::shared_ptr<Layer> layer(const quorbel::foundation::UUID& id) const;

    // The display comparison: whether `a` lies below `b`.
    static bool isOrderedBefore(const Layer& a, const Layer& b);
};

// A Double as the platform prints it: the shortest text that reads back as the same number, with ".0"
// added to whole numbers ("2.0", "2.5", "1e+16").
std::string doubleDescription(double value);
