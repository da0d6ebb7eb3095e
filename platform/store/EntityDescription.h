#pragma once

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

// The set of entities a store holds. `version` is written into the database and checked on open.
class ManagedObjectModel {
public:
    ManagedObjectModel(int version, std::vector<std::shared_ptr<const EntityDescription>> entities);

    int version() const { return version_; }
    const std::vector<std::shared_ptr<const EntityDescription>>& entities() const { return entities_; }
    std::shared_ptr<const EntityDescription> entity(const std::string& name) const;
    // Empty when every relationship has a destination and an inverse that points back; else the first fault.
    std::string validate() const;

private:
    int version_;
    std::vector<std::shared_ptr<const EntityDescription>> entities_;
};

} // namespace quorbel::store
