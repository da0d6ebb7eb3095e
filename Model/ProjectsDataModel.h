#pragma once

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/StoreError.h"

#include <functional>
#include <memory>
#include <string>

// The "Projects" store: its entities, their defaults and delete rules, and how the app opens it.
//
// Defaults make a new layer render as its image: visible, unlocked, opacity 1, neutral brightness,
// contrast and saturation (0.5), hue 0, brush opacity 1 and strength 0.5, the erase and animate modes on.
// Deleting a project deletes its stacking records, their layers and the layers' settings; taking a record
// out of a project deletes nothing (LayerOrder.project is optional).
namespace ProjectsStore {

inline constexpr const char* containerName = "Projects";
inline constexpr int modelVersion = 1;

std::shared_ptr<const quorbel::store::ManagedObjectModel> managedObjectModel();

// A container named "Projects" over the model, not loaded yet (its file defaults to application support).
std::shared_ptr<quorbel::store::PersistentContainer> makeContainer();

// A loaded container whose store lives in memory only (for tests of code that works on projects).
std::shared_ptr<quorbel::store::PersistentContainer> makeInMemoryContainer();

// "Unresolved error <error>, <user info>", the line written when the store cannot be loaded.
std::string unresolvedErrorLine(const quorbel::store::StoreError& error);

using FatalErrorHandler = std::function<void(const quorbel::store::StoreError&)>;
// Writes the line and ends the process with a failure status; the database file is left as it was.
void exitOnStoreError(const quorbel::store::StoreError& error);

// Loads the container's store. On failure writes unresolvedErrorLine and calls onFatalError (the app has
// no use without its store). On success removes what an earlier session left outside every project
// (purgeOrphanLayers) and returns true.
bool loadStores(quorbel::store::PersistentContainer& container,
                const FatalErrorHandler& onFatalError = exitOnStoreError);

// Deletes stacking records without a project, layers without a record and settings without a layer,
// then saves. Returns how many objects were deleted. When that save fails, the context is reset (nothing
// stays pending) and a line says so; the app goes on. Run at launch only: within a session such records
// are layers that an undo may bring back.
std::size_t purgeOrphanLayers(quorbel::store::ManagedObjectContext& context);

} // namespace ProjectsStore
