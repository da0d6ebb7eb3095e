#pragma once

#include <memory>

// Common base of the engine's reference objects. Identity is pointer identity; objects are held by
// std::shared_ptr so that children, parents and delegates can be strong or weak as the engine needs.
class KRObject : public std::enable_shared_from_this<KRObject> {
public:
    KRObject() = default;
    KRObject(const KRObject&) = delete;
    KRObject& operator=(const KRObject&) = delete;
    virtual ~KRObject() = default;
};
