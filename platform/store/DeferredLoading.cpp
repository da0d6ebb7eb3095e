// Loading many deferred values at once: a project's layer images are read together when it opens, and
// decoding them one after another on the main thread made opening wait for every image in turn.
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueSupport.h"

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"

#include <deque>

namespace quorbel::store {

void ManagedObject::loadDeferredValues(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                       const std::vector<std::string>& keys) {
    struct Pending {
        ManagedObject* object;
        std::size_t index;
        Bytes bytes;
        Value decoded;
    };
    // Each value starts decoding as soon as its bytes are read, while the next ones are fetched. A deque
    // keeps the items where the decoding tasks found them.
    std::deque<Pending> pending;
    foundation::DispatchGroup group;
    auto queue = foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated);
    for (const auto& object : objects) {
        if (!object) {
            continue;
        }
        auto context = object->liveContext();
        if (!context || !context->store() || object->rowID_ == 0) {
            continue;
        }
        for (const auto& key : keys) {
            auto index = object->entity_->attributeIndex(key);
            if (!index || object->attributes_[*index].loaded) {
                continue;
            }
            auto bytes = context->store()->fetchDeferred(*object->entity_, *index, object->rowID_);
            if (!bytes) {
                auto& slot = object->attributes_[*index];
                slot.loaded = true;
                slot.value = std::monostate{};
                continue;
            }
            const auto& attribute = object->entity_->attributes()[*index];
            if (attribute.type != AttributeType::transformable) {
                pending.push_back({object.get(), *index, {}, Value(std::move(*bytes))});
                continue;
            }
            auto& item =
                pending.emplace_back(Pending{object.get(), *index, std::move(*bytes), std::monostate{}});
            group.async(queue,
                        [&item, &attribute] { item.decoded = decodeTransformable(attribute, item.bytes); });
        }
    }
    group.wait();

    for (auto& item : pending) {
        auto& slot = item.object->attributes_[item.index];
        slot.loaded = true;
        slot.value = std::move(item.decoded);
    }
}

} // namespace quorbel::store
