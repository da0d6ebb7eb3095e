#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorbel::store {

class ManagedObject;

// Orders a fetch by one attribute. Absent values come first in ascending order.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

// What to fetch: every object of an entity that the predicate accepts (all when there is none), in the
// order of the sort descriptors. Objects that compare equal keep the store's order: saved rows by row id,
// then unsaved insertions in the order they were made.
struct FetchRequest {
    std::string entityName;
    std::function<bool(const ManagedObject&)> predicate;
    std::vector<SortDescriptor> sortDescriptors;

    explicit FetchRequest(std::string entity) : entityName(std::move(entity)) {}
};

} // namespace quorbel::store
