#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/Value.h"

#include <optional>
#include <span>

namespace quorbel::store {

// The value in the form the attribute keeps: Float rounded to single precision, integer widths and
// Booleans as their own kinds, transformables as std::any (empty for none).
Value canonicalValue(const AttributeDescription& attribute, Value value);
bool valuesEqual(const AttributeDescription& attribute, const Value& a, const Value& b);
// Orders two values for sorting: none first, numbers by value, texts and bytes lexicographically.
int compareValues(const Value& a, const Value& b);

// A transformable through its named transformer (forward) and codec: the bytes to store, or none.
std::optional<Bytes> encodeTransformable(const AttributeDescription& attribute, const Value& value);
// The same, telling an absent or wrong-typed value (stored as NULL: encoded holds none) from one of the
// codec's own type that could not be encoded (failed).
struct TransformableEncoding {
    std::optional<Bytes> encoded;
    bool failed = false;
};
TransformableEncoding encodeTransformableChecked(const AttributeDescription& attribute, const Value& value);
// Stored bytes through the codec and the transformer's reverse direction: std::any, empty when unreadable.
Value decodeTransformable(const AttributeDescription& attribute, std::span<const std::uint8_t> bytes);

} // namespace quorbel::store
