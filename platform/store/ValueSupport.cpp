/*
 * Normalizes values to the kinds their attribute type keeps, compares them for change detection
 * and for sorting, and moves transformables between std::any and stored bytes. Encoding runs the
 * named transformer forward and then the codec; decoding runs the codec and then the transformer
 * backward, only if it allows reverse transformation. Without a codec a transformable never
 * encodes and always decodes to an empty std::any.
 */
#include "platform/store/ValueSupport.h"

#include "platform/store/ValueTransformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorbel::store {

namespace {
// Treats double, int64 and bool as one numeric kind, so true converts into a number attribute and
// compares equal to 1; other kinds give none.
std::optional<double> numberIn(const Value& value) {
    if (auto d = std::get_if<double>(&value)) {
        return *d;
    }
    if (auto i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (auto b = std::get_if<bool>(&value)) {
        return *b ? 1.0 : 0.0;
    }
    return std::nullopt;
}

const std::any* anyIn(const Value& value) {
    return std::get_if<std::any>(&value);
}
} // namespace

Value canonicalValue(const AttributeDescription& attribute, Value value) {
    switch (attribute.type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        // An int64 passes through; a double or bool is truncated toward zero (2.9 becomes 2, -2.9
        // becomes -2), and NaN or infinity become 0, since casting them to an integer is
        // undefined.
        if (auto n = numberIn(value); n && !std::holds_alternative<std::int64_t>(value)) {
            return std::isfinite(*n) ? Value(static_cast<std::int64_t>(*n)) : Value(std::int64_t{0});
        }
        return value;
    case AttributeType::boolean:
        if (auto n = numberIn(value)) {
            return *n != 0;
        }
        return value;
    case AttributeType::floatType:
        if (auto n = numberIn(value)) {
            // Rounds through float, e.g. 0.1 is kept as 0.100000001490116...
            return static_cast<double>(static_cast<float>(*n));
        }
        return value;
    case AttributeType::doubleType:
        if (auto n = numberIn(value)) {
            return *n;
        }
        return value;
    case AttributeType::transformable:
        if (anyIn(value)) {
            return value;
        }
        // Any non-any kind written to a transformable becomes the empty any, i.e. absent.
        return std::any();
    default:
        return value;
    }
}

bool valuesEqual(const AttributeDescription& attribute, const Value& a, const Value& b) {
    if (attribute.type == AttributeType::transformable) {
        auto aa = anyIn(a);
        auto ab = anyIn(b);
        std::any none;
        const std::any& va = aa ? *aa : none;
        const std::any& vb = ab ? *ab : none;
        // An empty any and a non-any kind both count as absent; absent versus present is a change,
        // and two present values need the codec's isEqual, never equal without a codec.
        if (!va.has_value() || !vb.has_value()) {
            return va.has_value() == vb.has_value();
        }
        return attribute.codec && attribute.codec->isEqual(va, vb);
    }
    if (a.index() != b.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            // A std::any under a non-transformable attribute never compares equal, so writing one
            // always counts as a change.
            if constexpr (std::is_same_v<T, std::any>) {
                return false;
            } else if constexpr (std::is_same_v<T, double>) {
                // Bitwise for NaN and signed zero: any visible difference is a change.
                return std::memcmp(&x, &std::get<double>(b), sizeof(double)) == 0;
            } else {
                return x == std::get<T>(b);
            }
        },
        a);
}

int compareValues(const Value& a, const Value& b) {
    bool noneA = isNone(a);
    bool noneB = isNone(b);
    if (noneA || noneB) {
        return noneA == noneB ? 0 : (noneA ? -1 : 1);
    }
    auto na = numberIn(a);
    auto nb = numberIn(b);
    // Numbers compare by value across kinds, e.g. true against 2 gives -1; NaN is neither less nor
    // greater, so it ties with any number.
    if (na && nb) {
        return *na < *nb ? -1 : (*nb < *na ? 1 : 0);
    }
    // Other mixed kinds order by their position in the variant.
    if (a.index() != b.index()) {
        return a.index() < b.index() ? -1 : 1;
    }
    return std::visit(
        [&](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, foundation::UUID> ||
                          std::is_same_v<T, foundation::Date> || std::is_same_v<T, Bytes>) {
                const auto& y = std::get<T>(b);
                return x < y ? -1 : (y < x ? 1 : 0);
            } else {
                return 0;
            }
        },
        a);
}

std::optional<Bytes> encodeTransformable(const AttributeDescription& attribute, const Value& value) {
    return encodeTransformableChecked(attribute, value).encoded;
}

TransformableEncoding encodeTransformableChecked(const AttributeDescription& attribute, const Value& value) {
    auto any = anyIn(value);
    if (!any || !any->has_value() || !attribute.codec) {
        return {};
    }
    std::any transformed = *any;
    if (!attribute.valueTransformerName.empty()) {
        // An unregistered transformer name is skipped and the untransformed value goes to the
        // codec.
        if (auto transformer = ValueTransformer::valueTransformer(attribute.valueTransformerName)) {
            transformed = transformer->transformedValue(*any);
        }
    }
    if (!transformed.has_value()) {
        return {};
    }
    auto bytes = attribute.codec->encode(transformed);
    // Failed only when the codec claims the type but produced no bytes; a wrong-typed value just
    // stores NULL.
    const bool failed = !bytes && attribute.codec->handles(transformed);
    return {std::move(bytes), failed};
}

Value decodeTransformable(const AttributeDescription& attribute, std::span<const std::uint8_t> bytes) {
    if (!attribute.codec) {
        return std::any();
    }
    std::any decoded = attribute.codec->decode(bytes);
    if (decoded.has_value() && !attribute.valueTransformerName.empty()) {
        auto transformer = ValueTransformer::valueTransformer(attribute.valueTransformerName);
        if (transformer && transformer->allowsReverseTransformation()) {
            decoded = transformer->reverseTransformedValue(decoded);
        }
    }
    return decoded;
}

} // namespace quorbel::store
