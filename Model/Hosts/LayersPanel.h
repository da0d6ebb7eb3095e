#pragma once

#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>

class LayersViewModel;

// What the project controller and its commands need of the editor's layers panel
// (LayersMenuViewController). The panel exists from its first showing on, also while hidden; updates to a
// hidden panel change nothing on screen. Main thread only.
class LayersPanel {
public:
    virtual ~LayersPanel() = default;

    // Inserts an entry with these values into the view model and shows it.
    virtual void addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                          const quorbel::foundation::UUID& id, bool visible, bool locked, double order) = 0;
    // Moves the entry's cell to the layer's position `index` in the project's ascending order (0 the
    // bottom-most); nothing when no entry has the id.
    virtual void moveLayer(const quorbel::foundation::UUID& id, long index) = 0;
    // Removes the entry; nothing when no entry has the id.
    virtual void deleteLayer(const quorbel::foundation::UUID& id) = 0;
    // Marks the entry of that layer as selected; none, or an unknown id, marks nothing.
    virtual void selectLayer(const std::optional<quorbel::foundation::UUID>& id) = 0;
    // The panel's `viewModel`, whose entries the commands edit in place.
    virtual std::shared_ptr<LayersViewModel> layersViewModel() const = 0;
    // collectionView.reloadData: shows the entries' current values.
    virtual void reloadData() = 0;
};
