// Loading many deferred values at once: a project's layer images are read together when it opens. Reading
// them one after another through the store's one connection, even with decoding on other threads, kept
// every core waiting for the next blob; now each worker reads its blob through a read-only connection of
// its own and decodes it, so reads and decodes run side by side on every core.
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueSupport.h"

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"

#include <deque>

namespace quorbel::store {

namespace {
// One value to load. Workers touch only the copies of the row's coordinates held here, never the object.
struct PendingValue {
    ManagedObject* object;
    const EntityDescription* entity;
    std::size_t index;
    std::int64_t rowID;
    SQLiteStore* store;
    ReadConnectionPool* readConnections; // none: the bytes are read on the calling thread
    std::optional<Bytes> bytes;
    bool read = false;
    Value value;
};

// The value of stored bytes: decoded for a transformable attribute, the bytes themselves otherwise.
Value valueOf(const AttributeDescription& attribute, std::optional<Bytes> bytes) {
    if (!bytes) {
        return std::monostate{};
    }
    if (attribute.type == AttributeType::transformable) {
        return decodeTransformable(attribute, *bytes);
    }
    return Value(std::move(*bytes));
}

// On a worker: reads through a leased connection, then decodes. Without a connection `read` stays false
// and the calling thread reads the value afterwards.
void readAndDecode(PendingValue& item) {
    std::optional<Bytes> bytes;
    {
        auto lease = item.readConnections->lease();
        if (!lease) {
            return;
        }
        bytes = SQLiteStore::fetchDeferred(lease->database(), *item.entity, item.index, item.rowID);
    }
    item.read = true;
    item.value = valueOf(item.entity->attributes()[item.index], std::move(bytes));
}
} // namespace

void ManagedObject::loadDeferredValues(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                       const std::vector<std::string>& keys) {
    // A deque keeps the items where the worker tasks found them.
    std::deque<PendingValue> pending;
    for (const auto& object : objects) {
        if (!object) {
            continue;
        }
        auto context = object->liveContext();
        if (!context || !context->store() || object->rowID_ == 0) {
            continue;
        }
        auto* store = context->store().get();
        for (const auto& key : keys) {
            auto index = object->entity_->attributeIndex(key);
            if (!index || object->attributes_[*index].loaded) {
                continue;
            }
            pending.push_back({object.get(), object->entity_.get(), *index, object->rowID_, store,
                               store->readConnections(), std::nullopt, false, std::monostate{}});
        }
    }

    foundation::DispatchGroup group;
    auto queue = foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated);
    for (auto& item : pending) {
        if (item.readConnections) {
            group.async(queue, [&item] { readAndDecode(item); });
        }
    }
    // Values no worker can read: the bytes on this thread, decoded on the workers.
    auto readHere = [&](PendingValue& item) {
        item.bytes = item.store->fetchDeferred(*item.entity, item.index, item.rowID);
        item.read = true;
        group.async(queue, [&item] {
            item.value = valueOf(item.entity->attributes()[item.index], std::move(item.bytes));
        });
    };
    for (auto& item : pending) {
        if (!item.readConnections) {
            readHere(item);
        }
    }
    group.wait();
    for (auto& item : pending) {
        if (!item.read) {
            readHere(item);
        }
    }
    group.wait();

    for (auto& item : pending) {
        auto& slot = item.object->attributes_[item.index];
        slot.loaded = true;
        slot.value = std::move(item.value);
    }
}

} // namespace quorbel::store
