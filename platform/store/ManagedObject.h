#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/Value.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::store {

class ManagedObjectContext;

// One object of an entity, owned by one context. Its values live here; the context decides when they
// reach the database. Objects are made by ManagedObjectContext::insertNewObject or by fetching; within a
// context one database row is always the same object.
//
// After the context is reset (or the object's deletion is saved) the object is detached: reads give the
// last values it had, and writes are ignored.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const std::shared_ptr<const EntityDescription>& entity() const { return entity_; }
    // The owning context, or nullptr once detached.
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const;

    bool isInserted() const { return state_ == State::inserted; }
    bool isDeleted() const { return deleted_; }
    // Whether a saved object has attribute or relationship values that differ from what was saved.
    bool isUpdated() const;
    bool hasChanges() const { return isInserted() || isDeleted() || isUpdated(); }
    // The row's key in the database; 0 until the object's insertion is saved.
    std::int64_t rowID() const { return rowID_; }

    // Attributes by name. Reading an unknown key gives none; writing one is ignored.
    Value value(const std::string& key) const;
    void setValue(const std::string& key, Value value);

    std::int64_t integerValue(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    float floatValue(const std::string& key) const { return static_cast<float>(doubleValue(key)); }
    bool boolValue(const std::string& key) const;
    std::optional<foundation::UUID> uuidValue(const std::string& key) const;
    std::optional<foundation::Date> dateValue(const std::string& key) const;
    std::any transformableValue(const std::string& key) const;
    // A transformable value of type T; none when it is absent or of another type.
    template <class T> std::optional<T> transformable(const std::string& key) const {
        auto any = transformableValue(key);
        if (auto value = std::any_cast<T>(&any)) {
            return *value;
        }
        return std::nullopt;
    }

    // Reads the named deferred values (large blobs and transformables) of many objects at once, waited for:
    // tasks on the global queue each read one value through a read-only connection of the store's
    // ReadConnectionPool and decode it. A store without read connections (in memory, or inside a
    // transaction) is read on the calling thread, and decoded on the global queue. Values already read or
    // written are left alone; reading them afterwards costs nothing. Main thread, like the objects.
    static void loadDeferredValues(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                   const std::vector<std::string>& keys);

    // Relationships by name. Setting one side keeps the inverse side in step.
    std::shared_ptr<ManagedObject> toOne(const std::string& key) const;
    void setToOne(const std::string& key, const std::shared_ptr<ManagedObject>& object);
    // The members of a to-many relationship: a set; the order of the list carries no meaning.
    std::vector<std::shared_ptr<ManagedObject>> toMany(const std::string& key) const;
    void addToMany(const std::string& key, const std::shared_ptr<ManagedObject>& object);
    void removeFromMany(const std::string& key, const std::shared_ptr<ManagedObject>& object);

private:
    friend class ManagedObjectContext;
    enum class State { detached, inserted, saved };

    struct AttributeSlot {
        Value value;
        Value committed;    // what the database holds (saved objects, loaded slots)
        bool loaded = true; // false: a deferred value not read from the database yet
        bool dirty = false;
    };
    struct RelationshipSlot {
        // to-one
        bool resolved = true;
        std::int64_t foreignKey = 0; // unresolved target's row id, 0 for none
        std::weak_ptr<ManagedObject> target;
        std::int64_t committedKey = 0;
        bool dirty = false;
        // to-many
        bool membersResolved = false;
        std::vector<std::weak_ptr<ManagedObject>> members;
    };

    ManagedObjectContext* liveContext() const;
    void loadDeferred(std::size_t index) const;

    std::shared_ptr<const EntityDescription> entity_;
    std::weak_ptr<ManagedObjectContext> context_;
    State state_ = State::detached;
    bool deleted_ = false;
    std::int64_t rowID_ = 0;
    std::uint64_t insertionSequence_ = 0;
    mutable std::vector<AttributeSlot> attributes_;
    mutable std::vector<RelationshipSlot> relationships_;
};

// Typed view of a fetch or relationship result.
template <class T>
std::vector<std::shared_ptr<T>> objectsOfType(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::vector<std::shared_ptr<T>> typed;
    typed.reserve(objects.size());
    for (const auto& object : objects) {
        if (auto t = std::dynamic_pointer_cast<T>(object)) {
            typed.push_back(std::move(t));
        }
    }
    return typed;
}

} // namespace quorbel::store
