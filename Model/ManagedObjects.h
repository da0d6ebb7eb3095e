#pragma once

#include "Model/MenuViewModel.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <memory>
#include <optional>
#include <vector>

// The managed-object classes of the "Projects" store. Each class name is its entity's name followed by
// the Cyrillic capitals Em and O. Objects are made with make(context), which inserts them into that
// context; all their state lives in the store's slots.

class ProjectМО;
class LayerМО;
class LayerOrderМО;
class AdjustmentSettingsМО;
class AnimateSettingsМО;
class MixSettingsМО;
class LayersViewModel;

class ProjectМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "Project";
    static std::shared_ptr<ProjectМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    std::optional<quorbel::foundation::UUID> id() const;
    void setId(const std::optional<quorbel::foundation::UUID>& id);
    std::int16_t canvasWidth() const;
    void setCanvasWidth(std::int16_t width);
    std::int16_t canvasHeight() const;
    void setCanvasHeight(std::int16_t height);
    // The "template" attribute: the raw value of the crop template chosen at creation.
    std::int16_t template_() const;
    void setTemplate(std::int16_t code);
    std::optional<quorbel::foundation::Date> dateCreated() const;
    void setDateCreated(const std::optional<quorbel::foundation::Date>& date);
    std::optional<quorbel::foundation::Date> dateLastOpened() const;
    void setDateLastOpened(const std::optional<quorbel::foundation::Date>& date);
    std::optional<quorbel::foundation::Date> dateLastUpdate() const;
    void setDateLastUpdate(const std::optional<quorbel::foundation::Date>& date);
    std::shared_ptr<const quorbel::graphics::Image> preview() const;
    void setPreview(const std::shared_ptr<const quorbel::graphics::Image>& image);

    // The stacking records of the project's layers: an unordered set.
    std::vector<std::shared_ptr<LayerOrderМО>> layers() const;
    // Adding a record sets its project; removing it clears it. Neither deletes anything.
    void addLayersObject(const std::shared_ptr<LayerOrderМО>& record);
    void removeLayersObject(const std::shared_ptr<LayerOrderМО>& record);

    // A new layer (with its stacking record and settings) above every current layer: order = top + 1, or
    // 1 in an empty project. createLayer leaves it outside the project; addLayer adds it. Nullptr when
    // the project is not in a context.
    std::shared_ptr<LayerМО> createLayer(const std::shared_ptr<const quorbel::graphics::Image>& image);
    std::shared_ptr<LayerМО> addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image);

    // One entry per layer of the project (records without a layer skipped); no selection.
    std::shared_ptr<LayersViewModel> layersViewModel() const;

    // The stacking records sorted bottom first: by order, then by layer id, then by row, so that every
    // reader sees equal orders in the same sequence.
    std::vector<std::shared_ptr<LayerOrderМО>> sortedLayerOrders() const;

private:
    std::shared_ptr<LayerМО> makeLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                                       bool addToProject);
};

class LayerМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "Layer";
    static std::shared_ptr<LayerМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    std::optional<quorbel::foundation::UUID> id() const;
    void setId(const std::optional<quorbel::foundation::UUID>& id);
    std::shared_ptr<const quorbel::graphics::Image> image() const;
    void setImage(const std::shared_ptr<const quorbel::graphics::Image>& image);
    std::shared_ptr<const quorbel::graphics::Image> displaceImage() const;
    void setDisplaceImage(const std::shared_ptr<const quorbel::graphics::Image>& image);
    std::shared_ptr<const quorbel::graphics::Image> maskImage() const;
    void setMaskImage(const std::shared_ptr<const quorbel::graphics::Image>& image);
    // None means the fitted placement.
    std::optional<quorbel::graphics::AffineTransform> transform() const;
    void setTransform(const std::optional<quorbel::graphics::AffineTransform>& transform);
    bool visible() const;
    void setVisible(bool visible);
    bool locked() const;
    void setLocked(bool locked);

    std::shared_ptr<LayerOrderМО> layerOrder() const;
    void setLayerOrder(const std::shared_ptr<LayerOrderМО>& record);
    std::shared_ptr<AdjustmentSettingsМО> adjustmentSettings() const;
    void setAdjustmentSettings(const std::shared_ptr<AdjustmentSettingsМО>& settings);
    std::shared_ptr<AnimateSettingsМО> animateSettings() const;
    void setAnimateSettings(const std::shared_ptr<AnimateSettingsМО>& settings);
    std::shared_ptr<MixSettingsМО> mixSettings() const;
    void setMixSettings(const std::shared_ptr<MixSettingsМО>& settings);
};

class LayerOrderМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "LayerOrder";
    static std::shared_ptr<LayerOrderМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    double order() const;
    void setOrder(double order);
    std::shared_ptr<LayerМО> layer() const;
    void setLayer(const std::shared_ptr<LayerМО>& layer);
    // None while the layer is outside every project.
    std::shared_ptr<ProjectМО> project() const;
    void setProject(const std::shared_ptr<ProjectМО>& project);
};

class AdjustmentSettingsМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "AdjustmentSettings";
    static std::shared_ptr<AdjustmentSettingsМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    std::int16_t blending() const;
    void setBlending(std::int16_t blending);
    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float hue() const;
    void setHue(float value);
    float opacity() const;
    void setOpacity(float value);
    float saturation() const;
    void setSaturation(float value);
    std::shared_ptr<LayerМО> layer() const;

    // The Adjust menu's options: "blending" (index), "hue" 0...360, "opacity" 0...100, "contrast",
    // "brightness", "saturation" −100...100.
    std::shared_ptr<MenuViewModel> menuViewModel() const;
    // Writes the options back; nothing without a view model, and keys it lacks are left alone.
    void update(const std::shared_ptr<MenuViewModel>& viewModel);
    // Copies every setting into `destination`.
    void copy(AdjustmentSettingsМО& destination) const;
};

class AnimateSettingsМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "AnimateSettings";
    static std::shared_ptr<AnimateSettingsМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    bool animate() const;
    void setAnimate(bool value);
    bool stop() const;
    void setStop(bool value);
    float brushSize() const;
    void setBrushSize(float value);
    float feather() const;
    void setFeather(float value);
    float speed() const;
    void setSpeed(float value);
    float strength() const;
    void setStrength(float value);
    std::shared_ptr<LayerМО> layer() const;

    // The Animate menu's options: "animate", "stop" (toggles), "brushSize", "strength", "feather"
    // 0...100, "speed" 1...5.
    std::shared_ptr<MenuViewModel> menuViewModel() const;
    void update(const std::shared_ptr<MenuViewModel>& viewModel);
    void copy(AnimateSettingsМО& destination) const;
};

class MixSettingsМО : public quorbel::store::ManagedObject {
public:
    using ManagedObject::ManagedObject;
    static constexpr const char* entityName = "MixSettings";
    static std::shared_ptr<MixSettingsМО>
    make(const std::shared_ptr<quorbel::store::ManagedObjectContext>& context);
    static quorbel::store::FetchRequest fetchRequest() { return quorbel::store::FetchRequest(entityName); }

    bool erase() const;
    void setErase(bool value);
    bool fill() const;
    void setFill(bool value);
    float brushSize() const;
    void setBrushSize(float value);
    float feather() const;
    void setFeather(float value);
    float opacity() const;
    void setOpacity(float value);
    std::shared_ptr<LayerМО> layer() const;

    // The Mix menu's options: "erase", "fill" (toggles), "brushSize", "opacity", "feather" 0...100.
    std::shared_ptr<MenuViewModel> menuViewModel() const;
    void update(const std::shared_ptr<MenuViewModel>& viewModel);
    void copy(MixSettingsМО& destination) const;
};
