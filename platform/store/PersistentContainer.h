#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::store {

class SQLiteStore;

struct PersistentStoreDescription {
    std::filesystem::path url;
    std::string type = "SQLite";
};

// A named store with its model and one main-queue view context. The database file defaults to
// <application support>/<name>.sqlite; tests point persistentStoreDescriptions at a file of their own
// before loading.
class PersistentContainer {
public:
    using LoadCompletion =
        std::function<void(const PersistentStoreDescription&, const std::optional<StoreError>&)>;

    PersistentContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model);
    ~PersistentContainer();

    const std::string& name() const { return name_; }
    const std::shared_ptr<const ManagedObjectModel>& managedObjectModel() const { return model_; }
    static std::filesystem::path defaultDirectoryURL();

    std::vector<PersistentStoreDescription>& persistentStoreDescriptions() { return descriptions_; }

    // Opens every described store synchronously; `completion` runs once per store, before this returns,
    // with the error when the store could not be opened (the view context then stays without a store).
    void loadPersistentStores(const LoadCompletion& completion);
    bool isLoaded() const;

    const std::shared_ptr<ManagedObjectContext>& viewContext() const { return viewContext_; }

private:
    std::string name_;
    std::shared_ptr<const ManagedObjectModel> model_;
    std::vector<PersistentStoreDescription> descriptions_;
    std::shared_ptr<ManagedObjectContext> viewContext_;
};

} // namespace quorbel::store
