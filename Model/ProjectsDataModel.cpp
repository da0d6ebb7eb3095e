/*
 * Describes the store's schema in code: six entities with their attributes, defaults and
 * relationships, built once and shared by every container. Containers are made from that schema.
 * Loading their stores reports the first failure to an optional handler or, on success, deletes
 * records left without an owner. Deletion rules cascade from a project through its order records
 * to its layers and their settings, so removing a project removes its whole tree.
 * purgeOrphanLayers removes records whose link up that chain is missing.
 */
#include "Model/ProjectsDataModel.h"

#include "Model/ManagedObjects.h"
#include "Model/UIImageTransformer.h"
#include "platform/foundation/Console.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueCodec.h"

#include <cstdio>
#include <cstdlib>

using namespace quorbel::store;

namespace ProjectsStore {

namespace {
// Gives each entity a factory that builds its own managed-object class from the entity
// description.
template <class T> EntityDescription::Factory factory() {
    return [](std::shared_ptr<const EntityDescription> entity) {
        return std::make_shared<T>(std::move(entity));
    };
}

// A required attribute with a default value, which new objects take, for example an opacity of
// 1.0.
AttributeDescription scalar(const char* name, AttributeType type, Value defaultValue) {
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.isOptional = false;
    a.defaultValue = std::move(defaultValue);
    return a;
}

// An optional attribute with no default. Every field apart from name and type keeps
// AttributeDescription's own value.
AttributeDescription optional(const char* name, AttributeType type) {
    AttributeDescription a;
    a.name = name;
    a.type = type;
    return a;
}

// Images are stored as transformable values through the image codec, with the transformer's name
// recorded as well.
AttributeDescription image(const char* name) {
    AttributeDescription a = optional(name, AttributeType::transformable);
    a.valueTransformerName = UIImageTransformer::name;
    a.codec = ImageValueCodec::shared();
    return a;
}

AttributeDescription affineTransform(const char* name) {
    AttributeDescription a = optional(name, AttributeType::transformable);
    a.codec = AffineTransformValueCodec::shared();
    return a;
}

RelationshipDescription toOne(const char* name, const char* destination, const char* inverse,
                              DeleteRule rule) {
    // toOne and toMany differ only in the fourth field.
    return {name, destination, inverse, false, true, rule};
}

RelationshipDescription toMany(const char* name, const char* destination, const char* inverse,
                               DeleteRule rule) {
    return {name, destination, inverse, true, true, rule};
}

std::shared_ptr<const ManagedObjectModel> buildModel() {
    using T = AttributeType;
    // Each entity's second name is its name followed by the suffix held in mo.
    const std::string mo = "\u041c\u041e";
    // Deleting a project cascades to its LayerOrder records.
    auto project = std::make_shared<EntityDescription>(
        "Project", "Project" + mo, factory<ProjectМО>(),
        std::vector<AttributeDescription>{
            optional("id", T::uuid), scalar("canvasWidth", T::integer16, std::int64_t{0}),
            scalar("canvasHeight", T::integer16, std::int64_t{0}),
            scalar("template", T::integer16, std::int64_t{0}), optional("dateCreated", T::date),
            optional("dateLastOpened", T::date), optional("dateLastUpdate", T::date), image("preview")},
        std::vector<RelationshipDescription>{toMany("layers", "LayerOrder", "project", DeleteRule::cascade)});
    auto layer = std::make_shared<EntityDescription>(
        "Layer", "Layer" + mo, factory<LayerМО>(),
        std::vector<AttributeDescription>{optional("id", T::uuid), image("image"), image("displaceImage"),
                                          image("maskImage"), affineTransform("transform"),
                                          scalar("visible", T::boolean, true),
                                          scalar("locked", T::boolean, false)},
        std::vector<RelationshipDescription>{
            toOne("layerOrder", "LayerOrder", "layer", DeleteRule::nullify),
            toOne("adjustmentSettings", "AdjustmentSettings", "layer", DeleteRule::cascade),
            toOne("animateSettings", "AnimateSettings", "layer", DeleteRule::cascade),
            toOne("mixSettings", "MixSettings", "layer", DeleteRule::cascade)});
    // LayerOrder cascades to its layer, while each back link nullifies. Deletion therefore runs
    // downward only: project, then order record, then layer, then settings.
    auto layerOrder = std::make_shared<EntityDescription>(
        "LayerOrder", "LayerOrder" + mo, factory<LayerOrderМО>(),
        std::vector<AttributeDescription>{scalar("order", T::doubleType, 0.0)},
        std::vector<RelationshipDescription>{toOne("layer", "Layer", "layerOrder", DeleteRule::cascade),
                                             toOne("project", "Project", "layers", DeleteRule::nullify)});
    auto adjustment = std::make_shared<EntityDescription>(
        "AdjustmentSettings", "AdjustmentSettings" + mo, factory<AdjustmentSettingsМО>(),
        std::vector<AttributeDescription>{
            scalar("blending", T::integer16, std::int64_t{0}), scalar("brightness", T::floatType, 0.5),
            scalar("contrast", T::floatType, 0.5), scalar("hue", T::floatType, 0.0),
            scalar("opacity", T::floatType, 1.0), scalar("saturation", T::floatType, 0.5)},
        std::vector<RelationshipDescription>{
            toOne("layer", "Layer", "adjustmentSettings", DeleteRule::nullify)});
    auto animate = std::make_shared<EntityDescription>(
        "AnimateSettings", "AnimateSettings" + mo, factory<AnimateSettingsМО>(),
        std::vector<AttributeDescription>{
            scalar("animate", T::boolean, true), scalar("stop", T::boolean, false),
            scalar("brushSize", T::floatType, 0.5), scalar("feather", T::floatType, 0.5),
            scalar("speed", T::floatType, 0.5), scalar("strength", T::floatType, 0.5)},
        std::vector<RelationshipDescription>{
            toOne("layer", "Layer", "animateSettings", DeleteRule::nullify)});
    auto mix = std::make_shared<EntityDescription>(
        "MixSettings", "MixSettings" + mo, factory<MixSettingsМО>(),
        std::vector<AttributeDescription>{
            scalar("erase", T::boolean, true), scalar("fill", T::boolean, false),
            scalar("brushSize", T::floatType, 0.5), scalar("feather", T::floatType, 0.5),
            scalar("opacity", T::floatType, 1.0)},
        std::vector<RelationshipDescription>{toOne("layer", "Layer", "mixSettings", DeleteRule::nullify)});
    return std::make_shared<const ManagedObjectModel>(
        modelVersion, std::vector<std::shared_ptr<const EntityDescription>>{project, layer, layerOrder,
                                                                            adjustment, animate, mix});
}
} // namespace

std::shared_ptr<const ManagedObjectModel> managedObjectModel() {
    // Built on the first call; later calls return the same model object.
    static const auto model = buildModel();
    return model;
}

std::shared_ptr<PersistentContainer> makeContainer() {
    return std::make_shared<PersistentContainer>(containerName, managedObjectModel());
}

std::shared_ptr<PersistentContainer> makeInMemoryContainer() {
    auto container = makeContainer();
    // Points the first store description at the in-memory path, then loads the stores here, unlike
    // makeContainer, whose caller loads them.
    container->persistentStoreDescriptions().front().url = SQLiteStore::inMemoryPath;
    loadStores(*container);
    return container;
}

std::string unresolvedErrorLine(const StoreError& error) {
    return "Unresolved error " + error.description() + ", " + error.userInfoDescription();
}

void exitOnStoreError(const StoreError&) {
    // Output streams are flushed before the process ends with a failure status. The error itself
    // is not read.
    std::fflush(nullptr);
    std::exit(EXIT_FAILURE);
}

bool loadStores(PersistentContainer& container, const FatalErrorHandler& onFatalError) {
    std::optional<StoreError> failure;
    container.loadPersistentStores(
        [&](const PersistentStoreDescription&, const std::optional<StoreError>& error) {
            // When several stores report errors, only the first is kept.
            if (error && !failure) {
                failure = error;
            }
        });
    // On failure, the line is printed, the handler runs if one was given, false is returned, and
    // no orphans are purged.
    if (failure) {
        quorbel::foundation::console::print(unresolvedErrorLine(*failure));
        if (onFatalError) {
            onFatalError(*failure);
        }
        return false;
    }
    purgeOrphanLayers(*container.viewContext());
    return true;
}

std::size_t purgeOrphanLayers(ManagedObjectContext& context) {
    std::size_t deleted = 0;
    // Each pass deletes objects of one entity whose named to-one link is null. Objects already
    // marked deleted are neither deleted again nor counted.
    auto purge = [&](const char* entity, const char* relationship) {
        FetchRequest request(entity);
        request.predicate = [relationship](const ManagedObject& o) {
            return o.toOne(relationship) == nullptr;
        };
        for (const auto& object : context.fetch(request).objects) {
            if (!object->isDeleted()) {
                context.deleteObject(object);
                ++deleted;
            }
        }
    };
    // The passes run from the project side down: order records, then layers, then each settings
    // entity.
    purge("LayerOrder", "project");
    purge("Layer", "layerOrder");
    purge("AdjustmentSettings", "layer");
    purge("AnimateSettings", "layer");
    purge("MixSettings", "layer");
    // Saves only when something was deleted.
    if (deleted > 0) {
        if (auto error = context.save()) {
            // Left pending, these deletions would make every later save fail; the orphans wait for the
            // next launch instead.
            context.reset();
            quorbel::foundation::console::print("Orphaned layers were not purged: " + error->description());
        }
    }
    // Returns the count even when the save failed and the deletions were reset.
    return deleted;
}

} // namespace ProjectsStore
