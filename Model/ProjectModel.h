#pragma once

#include "Model/CropTemplate.h"
#include "Model/ManagedObjects.h"
#include "platform/store/PersistentContainer.h"

#include <memory>
#include <optional>
#include <vector>

// One project of the store, as the editor uses it: its layers bottom first, a layer by id, and saving.
class ProjectModel {
public:
    // Opens a stored project.
    ProjectModel(std::shared_ptr<quorbel::store::PersistentContainer> container,
                 std::shared_ptr<ProjectМО> project);
    // Makes a new project in the view context (nothing is saved): a new id, the canvas size in whole
    // pixels, the template's code, the three dates, and a first layer when an image is given.
    ProjectModel(std::shared_ptr<quorbel::store::PersistentContainer> container, CropTemplate cropTemplate,
                 const std::shared_ptr<const quorbel::graphics::Image>& image, double width, double height);
    virtual ~ProjectModel() = default;

    // The project's layers bottom first (ascending order, ties by layer id); records without a layer
    // are skipped.
    virtual std::vector<std::shared_ptr<LayerМО>> layers() const;
    // The first layer whose id equals `id`; two absent ids count as equal.
    virtual std::shared_ptr<LayerМО> layer(const std::optional<quorbel::foundation::UUID>& id) const;
    // Whether no earlier session stored an edit of the project: made by this model, or stored as it was made
    // (the app's background save keeps a new project open in the editor). Every save that stores edits
    // moves dateLastUpdate past the creation.
    bool isUntouched() const;
    // dateLastUpdate := now (nothing for a deleted project).
    void markUpdated();
    // True when saved or when there was nothing to save. A save with changes stamps dateLastUpdate first.
    // On failure writes "ERROR!" and the error's description and returns false; the changes stay pending.
    virtual bool save();
    // Deletes the stored project with its layers in a context of its own, so the view context and the open
    // project stay exactly as they are whatever happens. True when the rows are gone (or were never
    // stored); on failure writes "ERROR!" and the error's description and returns false.
    virtual bool deleteStoredProject();

    // A canvas side as stored: the whole part of `pixels`, kept within 1...32767 (a NaN gives 1).
    static std::int16_t canvasSide(double pixels);

    std::shared_ptr<quorbel::store::PersistentContainer> persistentContainer;
    std::shared_ptr<ProjectМО> projectMO;
    bool isNew = false;
};
