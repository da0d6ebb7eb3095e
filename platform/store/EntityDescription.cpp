/*
 * Builds the name lookups of an entity's attributes and relationships and makes its objects. For a
 * whole model, it sorts the migration steps by version, finds entities by name and checks that
 * relationships agree with each other. The name maps are filled once in the constructor and are
 * only read after that.
 */
#include "platform/store/EntityDescription.h"

#include "platform/store/ManagedObject.h"

#include <algorithm>

namespace quorbel::store {

EntityDescription::EntityDescription(std::string name, std::string managedObjectClassName, Factory factory,
                                     std::vector<AttributeDescription> attributes,
                                     std::vector<RelationshipDescription> relationships)
    : name_(std::move(name)), className_(std::move(managedObjectClassName)), factory_(std::move(factory)),
      attributes_(std::move(attributes)), relationships_(std::move(relationships)) {
    // With a repeated name, the later index overwrites the earlier one, so a lookup finds the
    // last.
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        attributeIndex_[attributes_[i].name] = i;
    }
    for (std::size_t i = 0; i < relationships_.size(); ++i) {
        relationshipIndex_[relationships_[i].name] = i;
    }
}

std::optional<std::size_t> EntityDescription::attributeIndex(const std::string& name) const {
    auto it = attributeIndex_.find(name);
    return it == attributeIndex_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::size_t> EntityDescription::relationshipIndex(const std::string& name) const {
    auto it = relationshipIndex_.find(name);
    return it == relationshipIndex_.end() ? std::nullopt : std::optional(it->second);
}

std::shared_ptr<ManagedObject>
EntityDescription::makeObject(const std::shared_ptr<const EntityDescription>& self) const {
    // A set factory makes the object; without one, a plain ManagedObject is made. Either way it
    // receives the shared pointer the caller passes for this description.
    if (factory_) {
        return factory_(self);
    }
    return std::make_shared<ManagedObject>(self);
}

ManagedObjectModel::ManagedObjectModel(int version,
                                       std::vector<std::shared_ptr<const EntityDescription>> entities,
                                       std::vector<MigrationStep> migrationSteps)
    : version_(version), entities_(std::move(entities)), migrationSteps_(std::move(migrationSteps)) {
    // stable_sort keeps steps that share a version in the order given, and the steps end up in
    // ascending version order.
    std::stable_sort(migrationSteps_.begin(), migrationSteps_.end(),
                     [](const MigrationStep& a, const MigrationStep& b) { return a.version < b.version; });
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entity(const std::string& name) const {
    // A linear search: with two entities of one name the first listed wins, and an unknown name
    // gives null.
    for (const auto& e : entities_) {
        if (e->name() == name) {
            return e;
        }
    }
    return nullptr;
}

std::string ManagedObjectModel::validate() const {
    for (const auto& e : entities_) {
        // Checks run in order and the first failure is returned, so an entity's relationship
        // faults are reported before its attribute faults. Example: Layer.document leads to
        // Document, whose "layers" names the inverse "owner"; this fails with "Layer.document:
        // inverse does not point back".
        for (const auto& r : e->relationships()) {
            auto destination = entity(r.destinationEntityName);
            if (!destination) {
                return e->name() + "." + r.name + ": unknown destination " + r.destinationEntityName;
            }
            auto inverse = destination->relationshipIndex(r.inverseName);
            if (!inverse) {
                return e->name() + "." + r.name + ": no inverse " + r.inverseName;
            }
            const auto& back = destination->relationships()[*inverse];
            if (back.destinationEntityName != e->name() || back.inverseName != r.name) {
                return e->name() + "." + r.name + ": inverse does not point back";
            }
            // A relationship may not share its name with an attribute of the same entity.
            if (e->attributeIndex(r.name)) {
                return e->name() + "." + r.name + ": name used twice";
            }
        }
        for (const auto& a : e->attributes()) {
            if (a.type == AttributeType::transformable && !a.codec) {
                return e->name() + "." + a.name + ": transformable without a codec";
            }
        }
    }
    return {};
}

} // namespace quorbel::store
