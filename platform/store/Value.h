#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

#include <any>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quorbel::store {

using Bytes = std::vector<std::uint8_t>;

// One attribute value. Every integer width travels as int64 and both Float and Double as double (a float
// widened to double and back is exact). Transformable values are a std::any whose type the attribute's
// codec understands. std::monostate is the absent value.
using Value = std::variant<std::monostate, std::int64_t, double, bool, std::string, foundation::UUID,
                           foundation::Date, Bytes, std::any>;

inline bool isNone(const Value& value) {
    if (auto any = std::get_if<std::any>(&value)) {
        return !any->has_value();
    }
    return std::holds_alternative<std::monostate>(value);
}

} // namespace quorbel::store
