/*
 * Wraps one stored or newly made project for the editor. It reads the layers in order, finds one
 * by id, saves the shared view context, and deletes the stored project in a context of its own.
 * Opening a stored project decodes every layer's images at once, while a new project is filled
 * into the view context without being saved. Whether a project counts as untouched rests on
 * dateLastUpdate still equalling dateCreated, which save preserves by stamping the date only when
 * there are changes.
 */
#include "Model/ProjectModel.h"

#include "platform/foundation/Console.h"
#include "platform/store/ManagedObjectContext.h"

#include <cmath>

using quorbel::foundation::Date;
using quorbel::foundation::UUID;
namespace console = quorbel::foundation::console;

ProjectModel::ProjectModel(std::shared_ptr<quorbel::store::PersistentContainer> container,
                           std::shared_ptr<ProjectМО> project)
    : persistentContainer(std::move(container)), projectMO(std::move(project)), isNew(false) {
    // The canvas needs every layer's picture, mask and displacement map at once: decode them together on
    // all cores rather than one by one as each is first read.
    const auto layerObjects = layers();
    quorbel::store::ManagedObject::loadDeferredValues({layerObjects.begin(), layerObjects.end()},
                                                      {"image", "maskImage", "displaceImage"});
}

ProjectModel::ProjectModel(std::shared_ptr<quorbel::store::PersistentContainer> container,
                           CropTemplate cropTemplate,
                           const std::shared_ptr<const quorbel::graphics::Image>& image, double width,
                           double height)
    : persistentContainer(std::move(container)), isNew(true) {
    projectMO = ProjectМО::make(persistentContainer->viewContext());
    projectMO->setId(UUID());
    projectMO->setCanvasWidth(canvasSide(width));
    projectMO->setCanvasHeight(canvasSide(height));
    projectMO->setTemplate(CropTemplates::storedCode(cropTemplate));
    // One moment for all three: a last update equal to the creation marks a project never saved with edits.
    const Date now = Date::now();
    projectMO->setDateCreated(now);
    projectMO->setDateLastOpened(now);
    projectMO->setDateLastUpdate(now);
    if (image) {
        projectMO->addLayer(image);
    }
}

std::int16_t ProjectModel::canvasSide(double pixels) {
    // NaN and values below 1, such as 0.5 or -3, give 1. Values at or above 32767 give the int16
    // maximum, so the cast never overflows. 640.8 gives 640.
    if (std::isnan(pixels) || pixels < 1) {
        return 1;
    }
    if (pixels >= 32767) {
        return 32767;
    }
    return static_cast<std::int16_t>(pixels);
}

std::vector<std::shared_ptr<LayerМО>> ProjectModel::layers() const {
    std::vector<std::shared_ptr<LayerМО>> result;
    if (!projectMO) {
        return result;
    }
    // Records whose layer is null are skipped, so the result can hold fewer entries than there are
    // order records.
    for (const auto& record : projectMO->sortedLayerOrders()) {
        if (auto layer = record->layer()) {
            result.push_back(std::move(layer));
        }
    }
    return result;
}

std::shared_ptr<LayerМО> ProjectModel::layer(const std::optional<UUID>& id) const {
    for (const auto& layer : layers()) {
        // Compares the optional ids, so an absent argument matches the first layer whose id is
        // unset.
        if (layer->id() == id) {
            return layer;
        }
    }
    return nullptr;
}

bool ProjectModel::isUntouched() const {
    // A model made by the new-project constructor is untouched without a date check. A stored
    // project without a creation date counts as touched.
    if (isNew) {
        return true;
    }
    const auto created = projectMO ? projectMO->dateCreated() : std::nullopt;
    return created && projectMO->dateLastUpdate() == created;
}

void ProjectModel::markUpdated() {
    if (projectMO && !projectMO->isDeleted()) {
        projectMO->setDateLastUpdate(Date::now());
    }
}

bool ProjectModel::save() {
    const auto& context = persistentContainer->viewContext();
    // Without changes, nothing is stamped, so opening a project and closing it unedited keeps
    // dateLastUpdate equal to its creation date.
    if (!context->hasChanges()) {
        return true;
    }
    // Stamped before saving so the new date is stored with the changes. After a failure, the stamp
    // stays pending with the rest.
    markUpdated();
    if (auto error = context->save()) {
        console::print("ERROR!");
        console::print(error->localizedDescription);
        return false;
    }
    return true;
}

bool ProjectModel::deleteStoredProject() {
    const auto id = projectMO ? projectMO->id() : std::nullopt;
    const auto& viewContext = persistentContainer->viewContext();
    // Without an id or a store, nothing can have been stored, which counts as success.
    if (!id || !viewContext->store()) {
        return true;
    }
    // A fresh context on the same store, so the deletions never touch the view context's objects.
    auto context = std::make_shared<quorbel::store::ManagedObjectContext>(viewContext->model());
    context->setStore(viewContext->store());
    auto request = ProjectМО::fetchRequest();
    request.predicate = [&id](const quorbel::store::ManagedObject& object) {
        const auto* project = dynamic_cast<const ProjectМО*>(&object);
        return project && project->id() == id;
    };
    std::optional<quorbel::store::StoreError> error;
    // The project's LayerOrder records, their layers and the layers' settings follow through the
    // model's cascade rules. A fetch error skips the save and returns false.
    for (const auto& project : context->fetchObjects<ProjectМО>(request, &error)) {
        context->deleteObject(project);
    }
    if (!error) {
        error = context->save();
    }
    if (error) {
        console::print("ERROR!");
        console::print(error->localizedDescription);
        return false;
    }
    return true;
}
