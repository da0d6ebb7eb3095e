#pragma once

#include "platform/store/SQLite.h"
#include "platform/store/Value.h"
#include "platform/store/ValueCodec.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::store {

class ManagedObject;
class EntityDescription;

enum class AttributeType {
    integer16,
    integer32,
    integer64,
    boolean,
    floatType,
    doubleType,
    string,
    uuid,
    date,
    binary,
    transformable
};

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::integer64;
    bool isOptional = true;
    // The value a new object starts with; none for optional attributes that start absent.
    Value defaultValue;
    // Transformable attributes: the registered transformer applied before encoding and after decoding
    // (empty for none), and the codec that turns the transformed value into bytes.
    std::string valueTransformerName;
    std::shared_ptr<const ValueCodec> codec;

    // Large values are read from the database only when first used.
    bool isDeferred() const { return type == AttributeType::binary || type == AttributeType::transformable; }
};

enum class DeleteRule {
    nullify,  // the destination loses its link back to the deleted object
    cascade,  // the destination is deleted too
    noAction, // nothing happens to the destination
};

struct RelationshipDescription {
    std::string name;
    std::string destinationEntityName;
    std::string inverseName;
    bool isToMany = false;
    bool isOptional = true;
    DeleteRule deleteRule = DeleteRule::nullify;
};

// One entity: its attributes and relationships (looked up by name or index) and how its objects are made.
class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>(std::shared_ptr<const EntityDescription>)>;

    EntityDescription(std::string name, std::string managedObjectClassName, Factory factory,
                      std::vector<AttributeDescription> attributes,
                      std::vector<RelationshipDescription> relationships);

    const std::string& name() const { return name_; }
    const std::string& managedObjectClassName() const { return className_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    std::optional<std::size_t> attributeIndex(const std::string& name) const;
    std::optional<std::size_t> relationshipIndex(const std::string& name) const;
    std::shared_ptr<ManagedObject> makeObject(const std::shared_ptr<const EntityDescription>& self) const;

private:
    std::string name_;
    std::string className_;
    Factory factory_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::map<std::string, std::size_t> attributeIndex_;
    std::map<std::string, std::size_t> relationshipIndex_;
};

// Moves a store's data from `version` - 1 up to `version`. It runs inside the transaction that upgrades
// the schema, after the tables and columns of the current model exist and new columns hold their
// defaults; a failure (a status that is not ok) rolls the whole upgrade back and the store is refused.
struct MigrationStep {
    int version = 0;
    std::function<sqlite::Status(sqlite::Database&)> migrate;
};

// The set of entities a store holds. `version` is written into the database and checked on open; a store
// of an older version is upgraded in place, running the steps above its version in ascending order.
class ManagedObjectModel {
public:
    ManagedObjectModel(int version, std::vector<std::shared_ptr<const EntityDescription>> entities,
                       std::vector<MigrationStep> migrationSteps = {});

    int version() const { return version_; }
    const std::vector<MigrationStep>& migrationSteps() const { return migrationSteps_; }
    const std::vector<std::shared_ptr<const EntityDescription>>& entities() const { return entities_; }
    std::shared_ptr<const EntityDescription> entity(const std::string& name) const;
    // Empty when every relationship has a destination and an inverse that points back; else the first fault.
    std::string validate() const;

private:
    int version_;
    std::vector<std::shared_ptr<const EntityDescription>> entities_;
    std::vector<MigrationStep> migrationSteps_; // sorted by version
};

} // namespace quorbel::store
