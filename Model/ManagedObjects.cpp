/*
 * Implements the store-backed model classes. Each getter and setter maps one attribute key onto
 * the object's slot, and the helpers below turn absent values into empty slots, images and
 * transforms into std::any, and stored integers into clamped 16-bit values. Projects reach their
 * layers through LayerOrder records, which carry the stacking order. sortedLayerOrders gives that
 * order a full tiebreak, makeLayer places a new layer above it, and layersViewModel copies the
 * layers out for the panel.
 */
#include "Model/ManagedObjects.h"

#include "Model/LayersViewModel.h"

#include <algorithm>

using quorbel::foundation::Date;
using quorbel::foundation::UUID;
using quorbel::graphics::AffineTransform;
using quorbel::store::ManagedObject;
using quorbel::store::ManagedObjectContext;
using quorbel::store::Value;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;
using ContextPtr = std::shared_ptr<ManagedObjectContext>;

namespace {
// Returns nullptr for a null context, and also when the inserted object is not of type T, since
// dynamic_pointer_cast then yields null.
template <class T> std::shared_ptr<T> insert(const ContextPtr& context) {
    return context ? std::dynamic_pointer_cast<T>(context->insertNewObject(T::entityName)) : nullptr;
}

// Returns nullptr when the relationship is empty or holds an object of another class.
template <class T> std::shared_ptr<T> related(const ManagedObject& object, const char* key) {
    return std::dynamic_pointer_cast<T>(object.toOne(key));
}

// An empty optional is written as an empty Value (std::monostate) instead of any UUID or date.
Value optionalValue(const std::optional<UUID>& id) {
    return id ? Value(*id) : Value(std::monostate{});
}
Value optionalValue(const std::optional<Date>& date) {
    return date ? Value(*date) : Value(std::monostate{});
}
// A null image is written as an empty std::any, and imageIn turns a slot with no image back into
// nullptr through value_or.
Value imageValue(const ImagePtr& image) {
    return image ? std::any(image) : std::any();
}

ImagePtr imageIn(const ManagedObject& object, const char* key) {
    return object.transformable<ImagePtr>(key).value_or(nullptr);
}

// Clamped before narrowing, so out-of-range stored values saturate: 40000 reads as 32767 and
// −40000 as −32768, where a plain cast would wrap 40000 to −25536.
std::int16_t int16In(const ManagedObject& object, const char* key) {
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(object.integerValue(key), INT16_MIN, INT16_MAX));
}
} // namespace

// Project

std::shared_ptr<ProjectМО> ProjectМО::make(const ContextPtr& context) {
    return insert<ProjectМО>(context);
}
std::optional<UUID> ProjectМО::id() const {
    return uuidValue("id");
}
void ProjectМО::setId(const std::optional<UUID>& id) {
    setValue("id", optionalValue(id));
}
std::int16_t ProjectМО::canvasWidth() const {
    return int16In(*this, "canvasWidth");
}
void ProjectМО::setCanvasWidth(std::int16_t width) {
    // Widened to std::int64_t, the type int16In reads back, so any int16 value returns unchanged.
    setValue("canvasWidth", std::int64_t{width});
}
std::int16_t ProjectМО::canvasHeight() const {
    return int16In(*this, "canvasHeight");
}
void ProjectМО::setCanvasHeight(std::int16_t height) {
    setValue("canvasHeight", std::int64_t{height});
}
// The trailing underscore keeps the name apart from the C++ keyword template.
std::int16_t ProjectМО::template_() const {
    return int16In(*this, "template");
}
void ProjectМО::setTemplate(std::int16_t code) {
    setValue("template", std::int64_t{code});
}
std::optional<Date> ProjectМО::dateCreated() const {
    return dateValue("dateCreated");
}
void ProjectМО::setDateCreated(const std::optional<Date>& date) {
    setValue("dateCreated", optionalValue(date));
}
std::optional<Date> ProjectМО::dateLastOpened() const {
    return dateValue("dateLastOpened");
}
void ProjectМО::setDateLastOpened(const std::optional<Date>& date) {
    setValue("dateLastOpened", optionalValue(date));
}
std::optional<Date> ProjectМО::dateLastUpdate() const {
    return dateValue("dateLastUpdate");
}
void ProjectМО::setDateLastUpdate(const std::optional<Date>& date) {
    setValue("dateLastUpdate", optionalValue(date));
}
ImagePtr ProjectМО::preview() const {
    return imageIn(*this, "preview");
}
void ProjectМО::setPreview(const ImagePtr& image) {
    setValue("preview", imageValue(image));
}

std::vector<std::shared_ptr<LayerOrderМО>> ProjectМО::layers() const {
    return quorbel::store::objectsOfType<LayerOrderМО>(toMany("layers"));
}

void ProjectМО::addLayersObject(const std::shared_ptr<LayerOrderМО>& record) {
    addToMany("layers", record);
}
void ProjectМО::removeLayersObject(const std::shared_ptr<LayerOrderМО>& record) {
    removeFromMany("layers", record);
}

std::vector<std::shared_ptr<LayerOrderМО>> ProjectМО::sortedLayerOrders() const {
    // Sorts a copy, so the project's relationship is untouched.
    auto records = layers();
    // Ties (equal orders) fall back to the layer's id, which never changes and survives saving, then to
    // the row, so the canvas, the panel and the duplicate all see one sequence.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        if (a->order() != b->order()) {
            return a->order() < b->order();
        }
        auto la = a->layer();
        auto lb = b->layer();
        // A missing layer or id compares as std::nullopt, which optional's operator< puts before
        // every id, so such records come first among equal orders.
        auto ia = la ? la->id() : std::nullopt;
        auto ib = lb ? lb->id() : std::nullopt;
        if (ia != ib) {
            return ia < ib;
        }
        // rowID only separates records whose layers share an id or both lack one. stable_sort
        // keeps the input order for any pair still equal after this.
        return a->rowID() < b->rowID();
    });
    return records;
}

std::shared_ptr<LayerМО> ProjectМО::createLayer(const ImagePtr& image) {
    return makeLayer(image, false);
}
std::shared_ptr<LayerМО> ProjectМО::addLayer(const ImagePtr& image) {
    return makeLayer(image, true);
}

std::shared_ptr<LayerМО> ProjectМО::makeLayer(const ImagePtr& image, bool addToProject) {
    auto context = managedObjectContext();
    if (!context) {
        return nullptr;
    }
    // The top is read before the new record exists, so it never counts itself: orders 1, 2 and 4.5
    // give 5.5, and an empty project gives 1.0. A layer made by createLayer is outside layers(),
    // so a second createLayer before the first is added gets the same order.
    auto sorted = sortedLayerOrders();
    double order = sorted.empty() ? 1.0 : sorted.back()->order() + 1.0;
    auto record = LayerOrderМО::make(context);
    if (addToProject) {
        addLayersObject(record);
    }
    record->setOrder(order);
    auto layer = LayerМО::make(context);
    record->setLayer(layer);
    // This id is the one sortedLayerOrders uses to break ties between equal orders.
    layer->setId(UUID());
    layer->setImage(image);
    // Each new layer gets three new settings objects of its own in the same context. None of their
    // attributes is set here.
    layer->setAdjustmentSettings(AdjustmentSettingsМО::make(context));
    layer->setAnimateSettings(AnimateSettingsМО::make(context));
    layer->setMixSettings(MixSettingsМО::make(context));
    return layer;
}

std::shared_ptr<LayersViewModel> ProjectМО::layersViewModel() const {
    auto viewModel = std::make_shared<LayersViewModel>();
    // The records are unordered, so entries enter the set in no particular sequence; sortedLayers
    // on the view model supplies one.
    for (const auto& record : layers()) {
        auto layer = record->layer();
        if (!layer) {
            continue;
        }
        // A layer with no id gets UUID::nil(), so every entry has an id. Several such layers share
        // it, and LayersViewModel::layer then returns only one of them.
        viewModel->layers.insert(
            std::make_shared<LayersViewModel::Layer>(layer->image(), layer->id().value_or(UUID::nil()),
                                                     record->order(), layer->visible(), layer->locked()));
    }
    return viewModel;
}

// Layer

std::shared_ptr<LayerМО> LayerМО::make(const ContextPtr& context) {
    return insert<LayerМО>(context);
}
std::optional<UUID> LayerМО::id() const {
    return uuidValue("id");
}
void LayerМО::setId(const std::optional<UUID>& id) {
    setValue("id", optionalValue(id));
}
ImagePtr LayerМО::image() const {
    return imageIn(*this, "image");
}
void LayerМО::setImage(const ImagePtr& image) {
    setValue("image", imageValue(image));
}
ImagePtr LayerМО::displaceImage() const {
    return imageIn(*this, "displaceImage");
}
void LayerМО::setDisplaceImage(const ImagePtr& image) {
    setValue("displaceImage", imageValue(image));
}
ImagePtr LayerМО::maskImage() const {
    return imageIn(*this, "maskImage");
}
void LayerМО::setMaskImage(const ImagePtr& image) {
    setValue("maskImage", imageValue(image));
}
std::optional<AffineTransform> LayerМО::transform() const {
    return transformable<AffineTransform>("transform");
}
void LayerМО::setTransform(const std::optional<AffineTransform>& transform) {
    // An empty transform is stored as an empty std::any, the same way imageValue stores a null
    // image.
    setValue("transform", transform ? std::any(*transform) : std::any());
}
bool LayerМО::visible() const {
    return boolValue("visible");
}
void LayerМО::setVisible(bool visible) {
    setValue("visible", visible);
}
bool LayerМО::locked() const {
    return boolValue("locked");
}
void LayerМО::setLocked(bool locked) {
    // Only the flag is stored here; LockCommand also updates the canvas and the panel.
    setValue("locked", locked);
}
std::shared_ptr<LayerOrderМО> LayerМО::layerOrder() const {
    return related<LayerOrderМО>(*this, "layerOrder");
}
void LayerМО::setLayerOrder(const std::shared_ptr<LayerOrderМО>& record) {
    setToOne("layerOrder", record);
}
std::shared_ptr<AdjustmentSettingsМО> LayerМО::adjustmentSettings() const {
    return related<AdjustmentSettingsМО>(*this, "adjustmentSettings");
}
void LayerМО::setAdjustmentSettings(const std::shared_ptr<AdjustmentSettingsМО>& settings) {
    setToOne("adjustmentSettings", settings);
}
std::shared_ptr<AnimateSettingsМО> LayerМО::animateSettings() const {
    return related<AnimateSettingsМО>(*this, "animateSettings");
}
void LayerМО::setAnimateSettings(const std::shared_ptr<AnimateSettingsМО>& settings) {
    setToOne("animateSettings", settings);
}
std::shared_ptr<MixSettingsМО> LayerМО::mixSettings() const {
    return related<MixSettingsМО>(*this, "mixSettings");
}
void LayerМО::setMixSettings(const std::shared_ptr<MixSettingsМО>& settings) {
    setToOne("mixSettings", settings);
}

// LayerOrder

std::shared_ptr<LayerOrderМО> LayerOrderМО::make(const ContextPtr& context) {
    return insert<LayerOrderМО>(context);
}
double LayerOrderМО::order() const {
    return doubleValue("order");
}
void LayerOrderМО::setOrder(double order) {
    setValue("order", order);
}
std::shared_ptr<LayerМО> LayerOrderМО::layer() const {
    return related<LayerМО>(*this, "layer");
}
void LayerOrderМО::setLayer(const std::shared_ptr<LayerМО>& layer) {
    setToOne("layer", layer);
}
std::shared_ptr<ProjectМО> LayerOrderМО::project() const {
    return related<ProjectМО>(*this, "project");
}
void LayerOrderМО::setProject(const std::shared_ptr<ProjectМО>& project) {
    setToOne("project", project);
}

// Settings: plain attributes; the menu conversions are in LayerSettings.cpp.

std::shared_ptr<AdjustmentSettingsМО> AdjustmentSettingsМО::make(const ContextPtr& context) {
    return insert<AdjustmentSettingsМО>(context);
}
std::int16_t AdjustmentSettingsМО::blending() const {
    return int16In(*this, "blending");
}
void AdjustmentSettingsМО::setBlending(std::int16_t blending) {
    // Stored widened to 64 bits like the project's integers. LayerSettings.cpp clamps the menu's
    // index into int16 before calling this.
    setValue("blending", std::int64_t{blending});
}
float AdjustmentSettingsМО::brightness() const {
    return floatValue("brightness");
}
void AdjustmentSettingsМО::setBrightness(float value) {
    // Floats are widened to double for the store's real-number slot, and every float is exactly
    // representable as a double.
    setValue("brightness", double{value});
}
float AdjustmentSettingsМО::contrast() const {
    return floatValue("contrast");
}
void AdjustmentSettingsМО::setContrast(float value) {
    setValue("contrast", double{value});
}
float AdjustmentSettingsМО::hue() const {
    return floatValue("hue");
}
void AdjustmentSettingsМО::setHue(float value) {
    setValue("hue", double{value});
}
float AdjustmentSettingsМО::opacity() const {
    return floatValue("opacity");
}
void AdjustmentSettingsМО::setOpacity(float value) {
    setValue("opacity", double{value});
}
float AdjustmentSettingsМО::saturation() const {
    return floatValue("saturation");
}
void AdjustmentSettingsМО::setSaturation(float value) {
    setValue("saturation", double{value});
}
std::shared_ptr<LayerМО> AdjustmentSettingsМО::layer() const {
    // No setter exists on this side; the link is made from the layer with setAdjustmentSettings.
    return related<LayerМО>(*this, "layer");
}

std::shared_ptr<AnimateSettingsМО> AnimateSettingsМО::make(const ContextPtr& context) {
    return insert<AnimateSettingsМО>(context);
}
bool AnimateSettingsМО::animate() const {
    return boolValue("animate");
}
void AnimateSettingsМО::setAnimate(bool value) {
    setValue("animate", value);
}
bool AnimateSettingsМО::stop() const {
    return boolValue("stop");
}
void AnimateSettingsМО::setStop(bool value) {
    setValue("stop", value);
}
float AnimateSettingsМО::brushSize() const {
    return floatValue("brushSize");
}
void AnimateSettingsМО::setBrushSize(float value) {
    setValue("brushSize", double{value});
}
float AnimateSettingsМО::feather() const {
    return floatValue("feather");
}
void AnimateSettingsМО::setFeather(float value) {
    setValue("feather", double{value});
}
float AnimateSettingsМО::speed() const {
    return floatValue("speed");
}
void AnimateSettingsМО::setSpeed(float value) {
    // Like the other sliders, this holds a position 0...1; the Animate menu only displays it as
    // 1...5.
    setValue("speed", double{value});
}
float AnimateSettingsМО::strength() const {
    return floatValue("strength");
}
void AnimateSettingsМО::setStrength(float value) {
    setValue("strength", double{value});
}
std::shared_ptr<LayerМО> AnimateSettingsМО::layer() const {
    // As with the other settings, only the layer sets this link, through setAnimateSettings.
    return related<LayerМО>(*this, "layer");
}

std::shared_ptr<MixSettingsМО> MixSettingsМО::make(const ContextPtr& context) {
    return insert<MixSettingsМО>(context);
}
bool MixSettingsМО::erase() const {
    return boolValue("erase");
}
void MixSettingsМО::setErase(bool value) {
    // erase and fill are independent toggles, and nothing here keeps them exclusive.
    setValue("erase", value);
}
bool MixSettingsМО::fill() const {
    return boolValue("fill");
}
void MixSettingsМО::setFill(bool value) {
    setValue("fill", value);
}
float MixSettingsМО::brushSize() const {
    return floatValue("brushSize");
}
void MixSettingsМО::setBrushSize(float value) {
    setValue("brushSize", double{value});
}
float MixSettingsМО::feather() const {
    return floatValue("feather");
}
void MixSettingsМО::setFeather(float value) {
    setValue("feather", double{value});
}
float MixSettingsМО::opacity() const {
    return floatValue("opacity");
}
void MixSettingsМО::setOpacity(float value) {
    setValue("opacity", double{value});
}
std::shared_ptr<LayerМО> MixSettingsМО::layer() const {
    // The layer sets this link through setMixSettings; no setter exists on this side.
    return related<LayerМО>(*this, "layer");
}
