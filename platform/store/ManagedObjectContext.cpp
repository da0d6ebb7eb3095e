/*
 * Manages the registered objects of one store and carries them through insertion, fetching,
 * relationship resolution, deletion and saving. registered_ holds every object the context owns,
 * rows_ maps an entity and row id to its single object, and inserted_ and deleted_ list pending
 * changes that save turns into row writes inside one store transaction. Relationship edits pass
 * through assignToOne, which sets the to-one slot and updates the inverse side; to-many member
 * lists are filled lazily from the store and from in-memory objects. Transformable values can be
 * encoded ahead by encodeChangesInBackground and reused by save while unchanged. Insert, delete,
 * fetch, save, background encoding and reset abort when called off the main thread.
 */
#include "platform/store/ManagedObjectContext.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/store/ParallelEncoding.h"
#include "platform/store/SQLiteStore.h"
#include "platform/store/ValueSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace quorbel::store {

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

// Every object is detached, so objects outliving the context report no context and ignore writes.
ManagedObjectContext::~ManagedObjectContext() {
    for (auto& object : registered_) {
        detach(*object);
    }
}

// Aborts rather than returning, so off-thread use stops the process at once.
void ManagedObjectContext::requireMainThread(const char* call) const {
    if (!foundation::DispatchQueue::isMainThread()) {
        std::fprintf(stderr, "store: ManagedObjectContext::%s called off the main thread\n", call);
        std::abort();
    }
}

void ManagedObjectContext::setStore(std::shared_ptr<SQLiteStore> store) {
    store_ = std::move(store);
}

// The work is queued on the main queue, so it runs after the current call returns and on the
// thread the other methods require.
void ManagedObjectContext::perform(std::function<void()> work) {
    foundation::DispatchQueue::main()->async(std::move(work));
}

// An unknown entity name is logged and gives null.
std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(const std::string& entityName) {
    requireMainThread("insertNewObject");
    auto entity = model_->entity(entityName);
    if (!entity) {
        std::fprintf(stderr, "store: no entity named %s\n", entityName.c_str());
        return nullptr;
    }
    auto object = entity->makeObject(entity);
    object->context_ = weak_from_this();
    object->state_ = ManagedObject::State::inserted;
    // The insertion sequence orders unsaved objects in fetch results. A new object gets no rows_
    // entry until save gives it a row id.
    object->insertionSequence_ = nextInsertionSequence_++;
    registered_.push_back(object);
    inserted_.push_back(object);
    return object;
}

void ManagedObjectContext::detach(ManagedObject& object) {
    object.context_.reset();
    object.state_ = ManagedObject::State::detached;
}

// Builds the object for a fetched row and records it in rows_. Callers check rows_ first, so one
// row never gets two objects.
std::shared_ptr<ManagedObject>
ManagedObjectContext::registerRow(const std::shared_ptr<const EntityDescription>& entity, RowData&& row) {
    auto object = entity->makeObject(entity);
    object->context_ = weak_from_this();
    object->state_ = ManagedObject::State::saved;
    object->rowID_ = row.rowID;
    for (std::size_t i = 0; i < object->attributes_.size(); ++i) {
        auto& slot = object->attributes_[i];
        const auto& attribute = entity->attributes()[i];
        // A deferred attribute keeps only a canonical empty placeholder and no committed copy;
        // value() reads it on demand.
        if (attribute.isDeferred()) {
            slot.loaded = false;
            slot.value = canonicalValue(attribute, std::monostate{});
        } else {
            // A required value left empty by an older model reads as the model's default.
            Value stored = std::move(row.attributes[i]);
            if (!attribute.isOptional && isNone(stored)) {
                stored = attribute.defaultValue;
            }
            slot.value = canonicalValue(attribute, std::move(stored));
            slot.committed = slot.value;
        }
    }
    // Relationships start unresolved. A to-one keeps the row's foreign key as both its pending key
    // and its committed key; a to-many waits for resolveToMany.
    for (std::size_t i = 0; i < object->relationships_.size(); ++i) {
        auto& slot = object->relationships_[i];
        if (entity->relationships()[i].isToMany) {
            slot.membersResolved = false;
        } else {
            slot.resolved = false;
            slot.foreignKey = row.foreignKeys[i];
            slot.committedKey = row.foreignKeys[i];
        }
    }
    registered_.push_back(object);
    rows_[{entity.get(), row.rowID}] = object;
    return object;
}

// Returns the registered object when there is one; otherwise fetches that single row and registers
// it. Gives null with no store or no such row.
std::shared_ptr<ManagedObject>
ManagedObjectContext::objectForRow(const std::shared_ptr<const EntityDescription>& entity,
                                   std::int64_t rowID) {
    if (auto it = rows_.find({entity.get(), rowID}); it != rows_.end()) {
        return it->second;
    }
    if (!store_) {
        return nullptr;
    }
    auto rows = store_->fetchRows(*entity, rowID, nullptr);
    if (!rows || rows->empty()) {
        return nullptr;
    }
    return registerRow(entity, std::move(rows->front()));
}

// A pending foreign key is resolved at most once; afterwards the slot holds a weak target and key
// 0. Key 0, or a row that no longer exists, resolves to null.
std::shared_ptr<ManagedObject> ManagedObjectContext::resolveToOne(const ManagedObject& object,
                                                                  std::size_t index) {
    auto& slot = object.relationships_[index];
    if (!slot.resolved) {
        std::shared_ptr<ManagedObject> target;
        if (slot.foreignKey != 0) {
            auto destination = model_->entity(object.entity_->relationships()[index].destinationEntityName);
            target = objectForRow(destination, slot.foreignKey);
        }
        slot.target = target;
        slot.resolved = true;
        slot.foreignKey = 0;
        return target;
    }
    return slot.target.lock();
}

// Tests whether a to-one slot points at target without resolving it. An unresolved slot matches
// only a saved target whose row id equals the pending key, so an unsaved target never matches it.
bool ManagedObjectContext::refersTo(const ManagedObject& object, std::size_t index,
                                    const ManagedObject& target) const {
    const auto& slot = object.relationships_[index];
    if (slot.resolved) {
        return slot.target.lock().get() == &target;
    }
    return slot.foreignKey != 0 && target.state_ == ManagedObject::State::saved &&
           target.rowID_ == slot.foreignKey;
}

// Members are the destination objects whose inverse to-one refers to this object. They come first
// from store rows referencing this row (saved objects only), then from every registered object, so
// unsaved links count too. Deleted candidates are skipped and the seen list drops duplicates.
void ManagedObjectContext::resolveToMany(ManagedObject& object, std::size_t index) {
    auto& slot = object.relationships_[index];
    if (slot.membersResolved) {
        return;
    }
    const auto& relationship = object.entity_->relationships()[index];
    auto destination = model_->entity(relationship.destinationEntityName);
    auto inverse = *destination->relationshipIndex(relationship.inverseName);
    std::vector<std::weak_ptr<ManagedObject>> members;
    std::vector<const ManagedObject*> seen;
    auto consider = [&](const std::shared_ptr<ManagedObject>& candidate) {
        if (candidate && !candidate->deleted_ && refersTo(*candidate, inverse, object) &&
            std::find(seen.begin(), seen.end(), candidate.get()) == seen.end()) {
            seen.push_back(candidate.get());
            members.push_back(candidate);
        }
    };
    if (store_ && object.state_ == ManagedObject::State::saved) {
        for (auto rowID : store_->rowsReferencing(*destination, relationship.inverseName, object.rowID_)) {
            consider(objectForRow(destination, rowID));
        }
    }
    // Objects changed in memory since the last save point here too.
    auto snapshot = registered_;
    for (const auto& candidate : snapshot) {
        if (candidate->entity_ == destination) {
            consider(candidate);
        }
    }
    slot.members = std::move(members);
    slot.membersResolved = true;
}

// Sets one to-one slot with no inverse bookkeeping and, on a saved object, recomputes dirty
// against the committed key. Example: with committedKey 7, a saved target with row id 7 is clean,
// while an unsaved target is always dirty; null is clean only when committedKey is 0.
void ManagedObjectContext::setToOneSlot(ManagedObject& object, std::size_t index, const Object& target) {
    auto& slot = object.relationships_[index];
    slot.resolved = true;
    slot.foreignKey = 0;
    slot.target = target;
    if (object.state_ == ManagedObject::State::saved) {
        bool same =
            target ? (target->state_ == ManagedObject::State::saved && target->rowID_ == slot.committedKey)
                   : slot.committedKey == 0;
        slot.dirty = !same;
    }
}

// Also drops expired weak entries while removing the member.
void ManagedObjectContext::removeMember(ManagedObject& object, std::size_t index,
                                        const ManagedObject& member) {
    auto& slot = object.relationships_[index];
    if (!slot.membersResolved) {
        return; // resolution will not find it: its to-one no longer points here
    }
    std::erase_if(slot.members, [&](const std::weak_ptr<ManagedObject>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == &member;
    });
}

// A member already in the list is not added again.
void ManagedObjectContext::addMember(ManagedObject& object, std::size_t index, const Object& member) {
    auto& slot = object.relationships_[index];
    if (!slot.membersResolved) {
        return; // resolution will find it through its to-one
    }
    for (const auto& weak : slot.members) {
        if (weak.lock() == member) {
            return;
        }
    }
    slot.members.push_back(member);
}

void ManagedObjectContext::assignToOne(ManagedObject& object, std::size_t index, const Object& target) {
    const auto& relationship = object.entity_->relationships()[index];
    auto destination = model_->entity(relationship.destinationEntityName);
    // Targets of another entity, of another context, or detached are refused.
    if (target && (target->entity_ != destination || target->context_.lock().get() != this ||
                   target->state_ == ManagedObject::State::detached)) {
        std::fprintf(stderr, "store: %s.%s cannot point to that object; write ignored\n",
                     object.entity_->name().c_str(), relationship.name.c_str());
        return;
    }
    // Resolving the old target first lets a write of the same object return without touching
    // anything.
    auto old = resolveToOne(object, index);
    if (old == target) {
        return;
    }
    auto inverse = *destination->relationshipIndex(relationship.inverseName);
    bool inverseToMany = destination->relationships()[inverse].isToMany;
    auto self = object.shared_from_this();
    // The old target is unlinked first. A to-many inverse loses this member; a one-to-one inverse
    // is cleared only if it still points back here.
    if (old) {
        if (inverseToMany) {
            removeMember(*old, inverse, object);
        } else if (refersTo(*old, inverse, object)) {
            setToOneSlot(*old, inverse, nullptr);
        }
    }
    setToOneSlot(object, index, target);
    if (!target) {
        return;
    }
    if (inverseToMany) {
        addMember(*target, inverse, self);
        return;
    }
    // One-to-one: the target leaves whatever object it was linked to.
    auto previous = resolveToOne(*target, inverse);
    if (previous && previous != self) {
        // previous belongs to this object's entity, so its slot at index is the forward link to
        // target; clearing it leaves only one object linked to target.
        setToOneSlot(*previous, index, nullptr);
    }
    setToOneSlot(*target, inverse, self);
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& objectRef) {
    requireMainThread("deleteObject");
    // The copy keeps the object alive while the lists it sits in are edited below.
    auto object = objectRef; // the caller's reference may point into a list this call edits
    // Null, already deleted, foreign and detached objects are ignored. The deleted_ check also
    // stops a cascade cycle from recursing.
    if (!object || object->deleted_ || object->context_.lock().get() != this ||
        object->state_ == ManagedObject::State::detached) {
        return;
    }
    object->deleted_ = true;
    bool wasInserted = object->state_ == ManagedObject::State::inserted;
    // An unsaved insertion leaves inserted_ and never reaches the store; a saved object is queued
    // for a row deletion.
    if (wasInserted) {
        std::erase(inserted_, object);
    } else {
        deleted_.push_back(object);
    }
    const auto& relationships = object->entity_->relationships();
    for (std::size_t i = 0; i < relationships.size(); ++i) {
        const auto& relationship = relationships[i];
        // noAction relationships stay as they are. Cascade deletes each target; any other rule
        // unlinks the target's inverse side.
        if (relationship.deleteRule == DeleteRule::noAction) {
            continue;
        }
        auto destination = model_->entity(relationship.destinationEntityName);
        auto inverse = *destination->relationshipIndex(relationship.inverseName);
        // Targets are collected as strong references first, because the recursive delete and
        // removeMember edit the member lists being walked.
        std::vector<Object> targets;
        if (relationship.isToMany) {
            resolveToMany(*object, i);
            for (const auto& weak : object->relationships_[i].members) {
                if (auto member = weak.lock()) {
                    targets.push_back(member);
                }
            }
        } else if (auto target = resolveToOne(*object, i)) {
            targets.push_back(target);
        }
        for (const auto& target : targets) {
            if (relationship.deleteRule == DeleteRule::cascade) {
                deleteObject(target);
            } else if (destination->relationships()[inverse].isToMany) {
                removeMember(*target, inverse, *object);
            } else if (refersTo(*target, inverse, *object)) {
                setToOneSlot(*target, inverse, nullptr);
            }
        }
    }
    // An unsaved deleted object leaves the context now; a saved one stays registered until save
    // commits its deletion.
    if (wasInserted) {
        std::erase(registered_, object);
        detach(*object);
    }
}

// An unknown entity gives a fetchFailed error and no objects; a store failure passes on the
// store's error.
FetchResult ManagedObjectContext::fetch(const FetchRequest& request) {
    requireMainThread("fetch");
    FetchResult result;
    auto entity = model_->entity(request.entityName);
    if (!entity) {
        result.error = StoreError{StoreError::fetchFailed,
                                  "The fetch request names an unknown entity.",
                                  {{"entity", "\"" + request.entityName + "\""}}};
        return result;
    }
    if (store_) {
        std::optional<StoreError> error;
        auto rows = store_->fetchRows(*entity, std::nullopt, &error);
        if (!rows) {
            result.error = error;
            return result;
        }
        for (auto& row : *rows) {
            // Only rows not already registered are added, so in-memory edits to known objects win
            // over the stored row.
            if (!rows_.count({entity.get(), row.rowID})) {
                registerRow(entity, std::move(row));
            }
        }
    }
    std::vector<Object> saved;
    std::vector<Object> inserted;
    // A predicate may follow relationships and so register more objects: walk a copy.
    auto candidates = registered_;
    // Deleted objects and unsaved insertions are both covered: the walk is over registered
    // objects, not store rows.
    for (const auto& object : candidates) {
        if (object->entity_ != entity || object->deleted_) {
            continue;
        }
        if (request.predicate && !request.predicate(*object)) {
            continue;
        }
        (object->state_ == ManagedObject::State::saved ? saved : inserted).push_back(object);
    }
    // Saved objects go first by row id, then unsaved ones by insertion sequence; the stable sort
    // below keeps this order among objects that compare equal.
    std::sort(saved.begin(), saved.end(),
              [](const Object& a, const Object& b) { return a->rowID_ < b->rowID_; });
    std::sort(inserted.begin(), inserted.end(),
              [](const Object& a, const Object& b) { return a->insertionSequence_ < b->insertionSequence_; });
    result.objects = std::move(saved);
    result.objects.insert(result.objects.end(), inserted.begin(), inserted.end());
    if (!request.sortDescriptors.empty()) {
        std::stable_sort(result.objects.begin(), result.objects.end(), [&](const Object& a, const Object& b) {
            for (const auto& descriptor : request.sortDescriptors) {
                int order = compareValues(a->value(descriptor.key), b->value(descriptor.key));
                if (order != 0) {
                    // Descending flips the comparison. If compareValues gives a negative order for
                    // (a, b), ascending puts a first and descending puts b first.
                    return descriptor.ascending ? order < 0 : order > 0;
                }
            }
            return false;
        });
    }
    return result;
}

bool ManagedObjectContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty()) {
        return true;
    }
    return std::any_of(registered_.begin(), registered_.end(),
                       [](const Object& o) { return o->isUpdated(); });
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const {
    return inserted_;
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const {
    return deleted_;
}
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const {
    std::vector<Object> updated;
    for (const auto& object : registered_) {
        if (object->isUpdated()) {
            updated.push_back(object);
        }
    }
    return updated;
}

// Checks every inserted or updated object that is not deleted; the first required attribute or
// required to-one that is missing gives an error naming the key and the entity.
std::optional<StoreError> ManagedObjectContext::validate() const {
    auto check = [&](const ManagedObject& object) -> std::optional<StoreError> {
        const auto& entity = *object.entity_;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            const auto& attribute = entity.attributes()[i];
            const auto& slot = object.attributes_[i];
            // An unloaded deferred attribute is skipped, since its value is unknown.
            if (!attribute.isOptional && slot.loaded && isNone(slot.value)) {
                return StoreError{
                    StoreError::validation,
                    "The operation couldn't be completed. (Cocoa error 1570.)",
                    {{"NSValidationErrorKey", attribute.name}, {"NSValidationErrorObject", entity.name()}}};
            }
        }
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            const auto& relationship = entity.relationships()[i];
            const auto& slot = object.relationships_[i];
            // A to-one counts as present when it is resolved to a live object or when its pending
            // key is nonzero.
            bool present = slot.resolved ? slot.target.lock() != nullptr : slot.foreignKey != 0;
            if (!relationship.isToMany && !relationship.isOptional && !present) {
                return StoreError{StoreError::validation,
                                  "The operation couldn't be completed. (Cocoa error 1570.)",
                                  {{"NSValidationErrorKey", relationship.name},
                                   {"NSValidationErrorObject", entity.name()}}};
            }
        }
        return std::nullopt;
    };
    for (const auto& object : registered_) {
        if (!object->deleted_ && (object->isInserted() || object->isUpdated())) {
            if (auto error = check(*object)) {
                return error;
            }
        }
    }
    return std::nullopt;
}

// Returns none with nothing to save and fails without a store. Otherwise it validates, encodes
// transformables, opens a transaction, hands out row ids, writes inserts, updates and deletions,
// then commits. Any failure before the commit leaves the objects untouched, so the save can be
// tried again.
std::optional<StoreError> ManagedObjectContext::save() {
    requireMainThread("save");
    if (!hasChanges()) {
        return std::nullopt;
    }
    if (!store_) {
        return StoreError{StoreError::saveFailed, "The context has no persistent store.", {}};
    }
    if (auto error = validate()) {
        return error;
    }
    // Taken once, before settling, because settling clears the dirty flags that isUpdated depends
    // on.
    std::vector<Object> updated = updatedObjects();

    // Encode transformables before taking the write lock: PNG encoding is the slow part of a save, so the
    // values run on the worker pool together, and those encoded ahead (encodeChangesInBackground) are not
    // encoded again. A value that cannot be encoded fails the save: storing nothing in its place would lose
    // it.
    auto jobs = pendingEncodings();
    std::vector<EncodingJob> toEncode;
    std::vector<std::size_t> toEncodeAt;
    for (std::size_t n = 0; n < jobs.size(); ++n) {
        // Taken, not copied: should this save fail, the next one encodes the value again.
        if (auto bytes = takePreEncoded(jobs[n])) {
            jobs[n].result.encoded = std::move(*bytes);
        } else {
            // toEncodeAt records where each queued job came from, so its result goes back to the
            // same place in jobs.
            toEncodeAt.push_back(n);
            toEncode.push_back(std::move(jobs[n]));
        }
    }
    encodeInParallel(toEncode);
    for (std::size_t n = 0; n < toEncode.size(); ++n) {
        jobs[toEncodeAt[n]] = std::move(toEncode[n]);
    }
    // Keyed by object and attribute index. An encoding that produced no bytes stores none.
    std::map<std::pair<const ManagedObject*, std::size_t>, Value> encoded;
    std::optional<StoreError> encodingFailure;
    for (auto& job : jobs) {
        if (job.result.failed) {
            encodingFailure = StoreError{StoreError::saveFailed,
                                         "The operation couldn't be completed.",
                                         {{"reason", "\"the value could not be encoded\""},
                                          {"NSValidationErrorKey", job.attribute().name},
                                          {"NSValidationErrorObject", job.entity->name()}}};
            // The first failure stops the collection and fails the save before any transaction is
            // opened.
            break;
        }
        encoded[{job.object.get(), job.index}] =
            job.result.encoded ? Value(std::move(*job.result.encoded)) : Value(std::monostate{});
    }

    if (encodingFailure) {
        return encodingFailure;
    }
    if (auto error = store_->begin()) {
        return error;
    }
    auto fail = [&](StoreError error) {
        store_->rollback();
        return error;
    };
    // Row ids for new rows, handed out inside the transaction; kept only if it commits.
    std::map<const ManagedObject*, std::int64_t> newRowIDs;
    // Each entity's ids start at its current maximum plus one and rise with each insertion.
    // Example: maximum 41 and three new objects give 42, 43 and 44. A failed maximum lookup rolls
    // back.
    std::map<const EntityDescription*, std::int64_t> nextRowID;
    for (const auto& object : inserted_) {
        auto entity = object->entity_.get();
        if (!nextRowID.count(entity)) {
            auto max = store_->maxRowID(*entity);
            if (!max) {
                return fail(StoreError{StoreError::saveFailed, "The operation couldn't be completed.", {}});
            }
            nextRowID[entity] = *max + 1;
        }
        newRowIDs[object.get()] = nextRowID[entity]++;
    }
    // The foreign-key column for a target: none for null or deleted targets, the row id of a saved
    // target, the id handed out in this save for a new one, and none otherwise.
    auto rowIDOf = [&](const Object& target) -> Value {
        if (!target || target->deleted_) {
            return std::monostate{};
        }
        if (target->state_ == ManagedObject::State::saved) {
            return target->rowID_;
        }
        if (auto it = newRowIDs.find(target.get()); it != newRowIDs.end()) {
            return it->second;
        }
        return std::monostate{};
    };
    // Encoded bytes stand in for the in-memory value of transformables.
    auto columnValue = [&](const ManagedObject& object, std::size_t i) -> Value {
        if (auto it = encoded.find({&object, i}); it != encoded.end()) {
            return it->second;
        }
        return object.attributes_[i].value;
    };
    std::vector<RowWrite> writes;
    for (const auto& object : inserted_) {
        // An insert writes every attribute and every to-one column.
        RowWrite write{RowWrite::Kind::insert, object->entity_.get(), newRowIDs[object.get()], {}};
        const auto& entity = *object->entity_;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            write.columns.emplace_back(entity.attributes()[i].name, columnValue(*object, i));
        }
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            if (!entity.relationships()[i].isToMany) {
                write.columns.emplace_back(entity.relationships()[i].name, rowIDOf(resolveToOne(*object, i)));
            }
        }
        writes.push_back(std::move(write));
    }
    for (const auto& object : updated) {
        // An update writes only the dirty attributes and the dirty to-one columns.
        RowWrite write{RowWrite::Kind::update, object->entity_.get(), object->rowID_, {}};
        const auto& entity = *object->entity_;
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            if (object->attributes_[i].dirty) {
                write.columns.emplace_back(entity.attributes()[i].name, columnValue(*object, i));
            }
        }
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            if (object->relationships_[i].dirty) {
                write.columns.emplace_back(entity.relationships()[i].name, rowIDOf(resolveToOne(*object, i)));
            }
        }
        writes.push_back(std::move(write));
    }
    // Deletions are written last, after all inserts and updates.
    for (const auto& object : deleted_) {
        writes.push_back({RowWrite::Kind::remove, object->entity_.get(), object->rowID_, {}});
    }
    for (std::size_t n = 0; n < writes.size(); ++n) {
        if (auto error = store_->apply(writes[n])) {
            return fail(*error);
        }
        // The handler receives the number of writes applied so far, starting at 1.
        if (rowWrittenHandler_) {
            rowWrittenHandler_(n + 1);
        }
    }
    if (auto error = store_->commit()) {
        return error;
    }

    // Committed: the in-memory state becomes the saved state.
    auto settle = [&](ManagedObject& object) {
        for (auto& slot : object.attributes_) {
            // Only loaded slots get a committed copy; an unread deferred value stays unknown.
            if (slot.loaded) {
                slot.committed = slot.value;
            }
            slot.dirty = false;
        }
        for (std::size_t i = 0; i < object.relationships_.size(); ++i) {
            auto& slot = object.relationships_[i];
            if (!object.entity_->relationships()[i].isToMany) {
                if (slot.resolved) {
                    // The committed key becomes the target's row id, or 0 when rowIDOf gives none.
                    auto key = rowIDOf(slot.target.lock());
                    slot.committedKey =
                        std::holds_alternative<std::int64_t>(key) ? std::get<std::int64_t>(key) : 0;
                } else {
                    slot.committedKey = slot.foreignKey;
                }
            }
            slot.dirty = false;
        }
    };
    for (const auto& object : inserted_) {
        object->rowID_ = newRowIDs[object.get()];
    }
    // New objects enter rows_ under their row ids, so later fetches find them instead of
    // registering a second object for the same row.
    for (const auto& object : inserted_) {
        object->state_ = ManagedObject::State::saved;
        rows_[{object->entity_.get(), object->rowID_}] = object;
        settle(*object);
    }
    for (const auto& object : updated) {
        settle(*object);
    }
    // Committed deletions leave rows_ and registered_ and are detached.
    for (const auto& object : deleted_) {
        rows_.erase({object->entity_.get(), object->rowID_});
        std::erase(registered_, object);
        detach(*object);
    }
    inserted_.clear();
    deleted_.clear();
    // Every pending value has now been written, so no pre-encoded bytes are still needed.
    preEncoded_.clear();
    return std::nullopt;
}

// One job for each transformable attribute of each inserted object, and one for each dirty
// transformable of each updated object.
std::vector<EncodingJob> ManagedObjectContext::pendingEncodings() const {
    std::vector<EncodingJob> jobs;
    auto add = [&](const Object& object, std::size_t i) {
        if (object->entity_->attributes()[i].type == AttributeType::transformable) {
            jobs.push_back({object, object->entity_, i, object->attributes_[i].value, {}});
        }
    };
    for (const auto& object : inserted_) {
        for (std::size_t i = 0; i < object->attributes_.size(); ++i) {
            add(object, i);
        }
    }
    for (const auto& object : updatedObjects()) {
        for (std::size_t i = 0; i < object->attributes_.size(); ++i) {
            if (object->attributes_[i].dirty) {
                add(object, i);
            }
        }
    }
    return jobs;
}

// Matches only an entry for the same object, index and entity whose stored value still equals the
// job's; a value edited after encoding misses and is encoded again.
bool ManagedObjectContext::isPreEncoded(const EncodingJob& job) const {
    auto it = preEncoded_.find({job.object.get(), job.index});
    return it != preEncoded_.end() && it->second.entity == job.entity &&
           valuesEqual(job.attribute(), it->second.value, job.value);
}

// The entry is removed as it is taken.
std::optional<Bytes> ManagedObjectContext::takePreEncoded(const EncodingJob& job) {
    if (!isPreEncoded(job)) {
        return std::nullopt;
    }
    auto node = preEncoded_.extract({job.object.get(), job.index});
    return std::move(node.mapped().bytes);
}

// Only jobs not already pre-encoded are queued. The callback holds the context weakly, so if the
// context is gone it just calls done.
void ManagedObjectContext::encodeChangesInBackground(std::function<void()> done) {
    requireMainThread("encodeChangesInBackground");
    auto jobs = pendingEncodings();
    std::erase_if(jobs, [&](const EncodingJob& job) { return isPreEncoded(job); });
    std::weak_ptr<ManagedObjectContext> weak = weak_from_this();
    encodeInBackground(std::move(jobs), [weak, done = std::move(done)](std::vector<EncodingJob> jobs) {
        if (auto self = weak.lock()) {
            for (auto& job : jobs) {
                // A failed value is left for the save, which encodes it again and reports the failure.
                const auto& object = *job.object;
                // A result is kept only while the object still has that value pending (inserted,
                // or the attribute dirty) and encoding produced bytes; save checks the value again
                // before using it.
                const bool stillPending = object.isInserted() || object.attributes_[job.index].dirty;
                if (stillPending && !job.result.failed && job.result.encoded) {
                    self->preEncoded_[{job.object.get(), job.index}] = {job.entity, std::move(job.value),
                                                                        std::move(job.result.encoded)};
                }
            }
        }
        if (done) {
            done();
        }
    });
}

// Detaches every object and drops all pending changes without writing them; objects held elsewhere
// keep their last values but ignore writes.
void ManagedObjectContext::reset() {
    requireMainThread("reset");
    for (auto& object : registered_) {
        detach(*object);
    }
    registered_.clear();
    rows_.clear();
    inserted_.clear();
    deleted_.clear();
    preEncoded_.clear();
}

} // namespace quorbel::store
