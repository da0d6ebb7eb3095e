#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/Value.h"
#include "platform/store/ValueSupport.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace quorbel::store {

class ManagedObject;

// One transformable value to turn into the bytes a save stores.
struct EncodingJob {
    // The object whose attribute this is; only the main thread looks into it.
    std::shared_ptr<ManagedObject> object;
    // Keeps the attribute's description (its transformer name and codec) alive while a worker uses it.
    std::shared_ptr<const EntityDescription> entity;
    std::size_t index = 0;
    Value value;
    TransformableEncoding result;

    const AttributeDescription& attribute() const { return entity->attributes()[index]; }
};

// Encodes every job on the worker pool at once and returns when all are done: a save of several images
// then costs about as much as its largest one.
void encodeInParallel(std::vector<EncodingJob>& jobs);

// Encodes the jobs on the worker pool and hands them to `done` on the main queue; the calling thread does
// not wait.
void encodeInBackground(std::vector<EncodingJob> jobs, std::function<void(std::vector<EncodingJob>)> done);

} // namespace quorbel::store
