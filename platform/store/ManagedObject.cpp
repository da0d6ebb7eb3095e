/*
 * Holds one entity object's attribute and relationship slots and reads or writes them by name,
 * turning each name into a slot index through the entity description. A deferred attribute's value
 * is read from the context's store the first time it is asked for, then kept. Attribute writes are
 * canonicalized and, on saved objects only, compared with the committed copy to set the slot's
 * dirty flag. Relationship reads and writes go through the owning context, which resolves foreign
 * keys lazily and keeps the inverse side in step; a detached object falls back to its last
 * resolved slots and refuses writes. The typed getters convert between a few numeric variant
 * alternatives and give zero, false or none for anything else.
 */
#include "platform/store/ManagedObject.h"

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueSupport.h"
#include "platform/store/ValueTransformer.h"

#include <cstdio>

namespace quorbel::store {

// Every attribute starts at its canonicalized default. Every to-many slot is marked resolved, so a
// fresh object never asks the store for members; to-one slots keep their declared defaults
// (resolved, no target).
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity) : entity_(std::move(entity)) {
    attributes_.resize(entity_->attributes().size());
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        attributes_[i].value =
            canonicalValue(entity_->attributes()[i], entity_->attributes()[i].defaultValue);
    }
    relationships_.resize(entity_->relationships().size());
    for (auto& slot : relationships_) {
        slot.membersResolved = true; // a new object has no members in the database
    }
}

ManagedObject::~ManagedObject() = default;

std::shared_ptr<ManagedObjectContext> ManagedObject::managedObjectContext() const {
    return context_.lock();
}

// Gives null when the object is detached or the context has been destroyed; the write paths treat
// null as being outside any context.
ManagedObjectContext* ManagedObject::liveContext() const {
    if (state_ == State::detached) {
        return nullptr;
    }
    return context_.lock().get();
}

// Inserted, detached and deleted objects are never reported as updated; an inserted object counts
// as a change through isInserted instead.
bool ManagedObject::isUpdated() const {
    if (state_ != State::saved || deleted_) {
        return false;
    }
    for (const auto& a : attributes_) {
        if (a.dirty) {
            return true;
        }
    }
    for (const auto& r : relationships_) {
        if (r.dirty) {
            return true;
        }
    }
    return false;
}

// The slot is marked loaded and cleared before any early return, so a read that cannot happen (no
// context, no store, row id 0 for an unsaved object, or no bytes) leaves the value empty and is
// not tried again.
void ManagedObject::loadDeferred(std::size_t index) const {
    auto& slot = attributes_[index];
    slot.loaded = true;
    slot.value = std::monostate{};
    auto context = liveContext();
    if (!context || !context->store() || rowID_ == 0) {
        return;
    }
    const auto& attribute = entity_->attributes()[index];
    auto bytes = context->store()->fetchDeferred(*entity_, index, rowID_);
    if (!bytes) {
        return;
    }
    // Transformable bytes are decoded into their value; every other deferred type keeps the raw
    // bytes as its value.
    slot.value = attribute.type == AttributeType::transformable ? decodeTransformable(attribute, *bytes)
                                                                : Value(std::move(*bytes));
}

// An unknown key reads as none. A deferred attribute not yet read is loaded once here; later reads
// return the cached slot.
Value ManagedObject::value(const std::string& key) const {
    auto index = entity_->attributeIndex(key);
    if (!index) {
        return std::monostate{};
    }
    if (!attributes_[*index].loaded) {
        loadDeferred(*index);
    }
    return attributes_[*index].value;
}

void ManagedObject::setValue(const std::string& key, Value value) {
    auto index = entity_->attributeIndex(key);
    if (!index) {
        std::fprintf(stderr, "store: %s has no attribute %s; write ignored\n", entity_->name().c_str(),
                     key.c_str());
        return;
    }
    if (!liveContext()) {
        std::fprintf(stderr, "store: write of %s.%s to an object outside any context ignored\n",
                     entity_->name().c_str(), key.c_str());
        return;
    }
    const auto& attribute = entity_->attributes()[*index];
    auto& slot = attributes_[*index];
    // Canonicalizing before the comparison lets two forms of the same value count as no change.
    value = canonicalValue(attribute, std::move(value));
    // An unloaded deferred slot holds only a placeholder, so it is never compared and the write
    // always goes through.
    if (slot.loaded && valuesEqual(attribute, slot.value, value)) {
        return;
    }
    bool wasLoaded = slot.loaded;
    slot.value = std::move(value);
    slot.loaded = true;
    // Only saved objects track dirtiness; an inserted object is written in full on save. Setting a
    // saved, loaded attribute back to its committed value clears dirty again.
    if (state_ == State::saved) {
        // A deferred value was never compared with the database copy, so any write counts as a change.
        slot.dirty =
            attribute.isDeferred() || !wasLoaded || !valuesEqual(attribute, slot.value, slot.committed);
    }
}

// A bool reads as 1 or 0; any other alternative, including none, reads as 0.
std::int64_t ManagedObject::integerValue(const std::string& key) const {
    auto v = value(key);
    if (auto i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    if (auto b = std::get_if<bool>(&v)) {
        return *b ? 1 : 0;
    }
    return 0;
}

// An integer widens to double; any other alternative reads as 0.
double ManagedObject::doubleValue(const std::string& key) const {
    auto v = value(key);
    if (auto d = std::get_if<double>(&v)) {
        return *d;
    }
    if (auto i = std::get_if<std::int64_t>(&v)) {
        return static_cast<double>(*i);
    }
    return 0;
}

// A nonzero integer reads as true; any other alternative reads as false.
bool ManagedObject::boolValue(const std::string& key) const {
    auto v = value(key);
    if (auto b = std::get_if<bool>(&v)) {
        return *b;
    }
    if (auto i = std::get_if<std::int64_t>(&v)) {
        return *i != 0;
    }
    return false;
}

std::optional<foundation::UUID> ManagedObject::uuidValue(const std::string& key) const {
    auto v = value(key);
    if (auto u = std::get_if<foundation::UUID>(&v)) {
        return *u;
    }
    return std::nullopt;
}

std::optional<foundation::Date> ManagedObject::dateValue(const std::string& key) const {
    auto v = value(key);
    if (auto d = std::get_if<foundation::Date>(&v)) {
        return *d;
    }
    return std::nullopt;
}

std::any ManagedObject::transformableValue(const std::string& key) const {
    auto v = value(key);
    if (auto a = std::get_if<std::any>(&v)) {
        return *a;
    }
    return {};
}

// With a live context, a pending foreign key is turned into an object, which may fetch that row. A
// detached object returns its last resolved target, or null if the slot was never resolved or the
// target has gone.
std::shared_ptr<ManagedObject> ManagedObject::toOne(const std::string& key) const {
    auto index = entity_->relationshipIndex(key);
    if (!index || entity_->relationships()[*index].isToMany) {
        return nullptr;
    }
    if (auto context = liveContext()) {
        return context->resolveToOne(*this, *index);
    }
    return relationships_[*index].target.lock();
}

// The context checks the target and updates both this slot and the inverse side.
void ManagedObject::setToOne(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
    auto index = entity_->relationshipIndex(key);
    if (!index || entity_->relationships()[*index].isToMany) {
        std::fprintf(stderr, "store: %s has no to-one relationship %s; write ignored\n",
                     entity_->name().c_str(), key.c_str());
        return;
    }
    auto context = liveContext();
    if (!context) {
        std::fprintf(stderr, "store: write of %s.%s to an object outside any context ignored\n",
                     entity_->name().c_str(), key.c_str());
        return;
    }
    context->assignToOne(*this, *index, object);
}

// Members are held weakly, so members no longer owned anywhere are skipped. resolveToMany takes a
// non-const object and writes only this object's relationship slot.
std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(const std::string& key) const {
    std::vector<std::shared_ptr<ManagedObject>> members;
    auto index = entity_->relationshipIndex(key);
    if (!index || !entity_->relationships()[*index].isToMany) {
        return members;
    }
    if (auto context = liveContext()) {
        context->resolveToMany(const_cast<ManagedObject&>(*this), *index);
    }
    for (const auto& weak : relationships_[*index].members) {
        if (auto member = weak.lock()) {
            members.push_back(std::move(member));
        }
    }
    return members;
}

// The link is made through the member's inverse to-one, and assignToOne in turn adds the member to
// this side's list. A null object or a key that is not to-many is ignored without a message.
void ManagedObject::addToMany(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
    auto index = entity_->relationshipIndex(key);
    if (!object || !index || !entity_->relationships()[*index].isToMany) {
        return;
    }
    object->setToOne(entity_->relationships()[*index].inverseName, shared_from_this());
}

// Only a member whose inverse currently points at this object is unlinked; removing an object that
// belongs elsewhere leaves it alone.
void ManagedObject::removeFromMany(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
    auto index = entity_->relationshipIndex(key);
    if (!object || !index || !entity_->relationships()[*index].isToMany) {
        return;
    }
    const auto& inverse = entity_->relationships()[*index].inverseName;
    if (object->toOne(inverse).get() == this) {
        object->setToOne(inverse, nullptr);
    }
}

} // namespace quorbel::store
