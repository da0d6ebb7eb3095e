/*
 * Puts one store description, named after the container, into the descriptions list at
 * construction, then opens each described store synchronously and hands the first one that opens
 * to the view context. The container counts as loaded exactly when that context has a store.
 */
#include "platform/store/PersistentContainer.h"

#include "platform/foundation/Paths.h"
#include "platform/store/SQLiteStore.h"

namespace quorbel::store {

PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model)
    : name_(std::move(name)), model_(std::move(model)),
      viewContext_(std::make_shared<ManagedObjectContext>(model_)) {
    descriptions_.push_back({defaultDirectoryURL() / (name_ + ".sqlite"), "SQLite"});
}

PersistentContainer::~PersistentContainer() = default;

std::filesystem::path PersistentContainer::defaultDirectoryURL() {
    return foundation::paths::applicationSupportDirectory();
}

void PersistentContainer::loadPersistentStores(const LoadCompletion& completion) {
    for (const auto& description : descriptions_) {
        std::optional<StoreError> error;
        std::shared_ptr<SQLiteStore> store = SQLiteStore::open(description.url, model_, &error);
        // Only the first store that opens is attached; any later store is still reported to the
        // completion but never reaches the context.
        if (store && !viewContext_->store()) {
            viewContext_->setStore(store);
        }
        if (completion) {
            completion(description, error);
        }
    }
}

bool PersistentContainer::isLoaded() const {
    return viewContext_->store() != nullptr;
}

} // namespace quorbel::store
