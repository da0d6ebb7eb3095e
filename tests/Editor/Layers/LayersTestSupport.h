#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Editor/Layers/LayerImageSources.h"
#include "Editor/Layers/LayerMemoryGuard.h"
#include "EditorPanelTestSupport.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"

namespace editor_testing {

using quorbel::foundation::UUID;
using quorbel::graphics::Image;
using quorbel::graphics::Rgba8;

// The ids in the strip's cells, top to bottom, as the collection view shows them (cells told apart by
// their pictures).
inline std::vector<UUID> cellIds(LayersMenuViewController& strip) {
    auto cv = strip.collectionView.lock();
    std::vector<UUID> out;
    for (int i = 0; i < cv->numberOfItems(0); ++i) {
        auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(cv->cellForItem({i, 0}));
        for (const auto& layer : strip.viewModel->layers)
            if (cell && cell->imageView()->image() == layer->image)
                out.push_back(layer->id);
    }
    return out;
}

// An editor showing the layers strip over a view model of three layers, orders 1, 2 and 3 (bottom to
// top), each a plain colour so cells can be told apart.
class LayersStripTest : public ToolMenuTest {
protected:
    void SetUp() override {
        ToolMenuTest::SetUp();
        if (IsSkipped())
            return;
        ignoreLayerMemoryWarning = false;
        LayerMemoryGuard::usedMemory = [this] { return usedBytes_; };
        model_ = std::make_shared<LayersViewModel>();
        const Rgba8 colours[] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}};
        for (int i = 0; i < 3; ++i)
            ids_.push_back(add(Image::filled(8, 8, colours[i]), i + 1.0));
    }
    void TearDown() override {
        LayerMemoryGuard::usedMemory = nullptr;
        ignoreLayerMemoryWarning = false;
        ToolMenuTest::TearDown();
    }
    UUID add(std::shared_ptr<const Image> image, double order, bool visible = true, bool locked = false) {
        UUID id;
        model_->layers.insert(
            std::make_shared<LayersViewModel::Layer>(std::move(image), id, order, visible, locked));
        return id;
    }
    std::shared_ptr<LayersMenuViewController> showStrip() {
        editor_->menu->setLayersVisible(true, model_);
        drain();
        window_->layoutIfNeeded();
        return editor_->layersMenu;
    }
    std::vector<UUID> shownIds() {
        window_->layoutIfNeeded();
        return cellIds(*editor_->layersMenu);
    }
    std::shared_ptr<CollectionViewCell> cell(int item) {
        window_->layoutIfNeeded();
        return editor_->layersMenu->collectionView.lock()->cellForItem({item, 0});
    }

    std::shared_ptr<LayersViewModel> model_;
    std::vector<UUID> ids_; // bottom first
    std::optional<std::uint64_t> usedBytes_ = std::uint64_t{200} << 20;
};

} // namespace editor_testing
