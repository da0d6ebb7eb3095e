#pragma once

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StoreError.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::store {

class SQLiteStore;
struct EncodingJob;

struct FetchResult {
    std::vector<std::shared_ptr<ManagedObject>> objects;
    std::optional<StoreError> error;
};

// A scratch pad of managed objects over one store, bound to the main queue: every call is made on the
// main thread (inserting, deleting, fetching, saving or resetting from another thread ends the process
// with a message, in every build), and perform() queues work there (first in, first out with all other
// main-queue tasks).
//
// Changes (insertions, attribute and relationship writes, deletions) stay here until save(), which writes
// them in one transaction: all or nothing. A failed save keeps every pending change for a later save.
// reset() drops pending changes and forgets (detaches) every object.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& model() const { return model_; }

    // Queues `work` on the main queue.
    void perform(std::function<void()> work);

    // A new object of the entity, with the attributes' default values, pending insertion.
    std::shared_ptr<ManagedObject> insertNewObject(const std::string& entityName);
    // Marks the object for deletion and applies the delete rules of its relationships at once. The row
    // goes at the next save; reset() cancels it. Deleting an unsaved insertion just drops it.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    FetchResult fetch(const FetchRequest& request);
    template <class T>
    std::vector<std::shared_ptr<T>> fetchObjects(const FetchRequest& request,
                                                 std::optional<StoreError>* error = nullptr) {
        auto result = fetch(request);
        if (error) {
            *error = result.error;
        }
        return objectsOfType<T>(result.objects);
    }

    bool hasChanges() const;
    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;
    std::size_t registeredObjectCount() const { return registered_.size(); }

    // Writes every pending change in one transaction; none on success.
    std::optional<StoreError> save();
    // Encodes the pending transformable values (images as PNG) on worker threads, then calls `done` on the
    // main queue. A save() after that stores those bytes for every value still unchanged, so its time on
    // the main thread is mostly the write; values changed or added meanwhile are encoded by the save.
    void encodeChangesInBackground(std::function<void()> done);
    void reset();

    // The store the context reads and writes (set by the container when its store is loaded).
    void setStore(std::shared_ptr<SQLiteStore> store);
    const std::shared_ptr<SQLiteStore>& store() const { return store_; }

    // Test seam: called inside a save's transaction after each row written, with the count so far.
    void setRowWrittenHandlerForTesting(std::function<void(std::size_t)> handler) {
        rowWrittenHandler_ = std::move(handler);
    }

private:
    friend class ManagedObject;
    using Object = std::shared_ptr<ManagedObject>;

    Object objectForRow(const std::shared_ptr<const EntityDescription>& entity, std::int64_t rowID);
    Object registerRow(const std::shared_ptr<const EntityDescription>& entity, struct RowData&& row);
    void detach(ManagedObject& object);

    // Relationship plumbing used by ManagedObject.
    Object resolveToOne(const ManagedObject& object, std::size_t index);
    void resolveToMany(ManagedObject& object, std::size_t index);
    void assignToOne(ManagedObject& object, std::size_t index, const Object& target);
    void setToOneSlot(ManagedObject& object, std::size_t index, const Object& target);
    bool refersTo(const ManagedObject& object, std::size_t index, const ManagedObject& target) const;
    void removeMember(ManagedObject& object, std::size_t index, const ManagedObject& member);
    void addMember(ManagedObject& object, std::size_t index, const Object& member);
    void noteChanged(ManagedObject& object);

    std::optional<StoreError> validate() const;
    // The transformable slots a save would encode now, each with its value.
    std::vector<EncodingJob> pendingEncodings() const;
    // Whether bytes were encoded ahead for the job's slot from the value it holds now.
    bool isPreEncoded(const EncodingJob& job) const;
    // Those bytes, leaving the slot without any; none when there are none for its value now.
    std::optional<Bytes> takePreEncoded(const EncodingJob& job);
    void requireMainThread(const char* call) const;

    std::shared_ptr<const ManagedObjectModel> model_;
    std::shared_ptr<SQLiteStore> store_;
    // Every object the context knows, in registration order; saved rows are also indexed by (entity, row id).
    std::vector<Object> registered_;
    std::map<std::pair<const EntityDescription*, std::int64_t>, Object> rows_;
    std::vector<Object> inserted_;
    std::vector<Object> deleted_;
    std::uint64_t nextInsertionSequence_ = 1;
    std::function<void(std::size_t)> rowWrittenHandler_;
    // Bytes encoded ahead of a save, by (object, attribute index), with the value they were made from.
    struct PreEncoded {
        std::shared_ptr<const EntityDescription> entity;
        Value value;
        std::optional<Bytes> bytes;
    };
    std::map<std::pair<const ManagedObject*, std::size_t>, PreEncoded> preEncoded_;
};

} // namespace quorbel::store
