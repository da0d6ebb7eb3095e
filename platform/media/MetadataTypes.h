#pragma once

#include "platform/media/QuickTimeMuxer.h"

#include <optional>
#include <string_view>

namespace quorbel::media {

// The QuickTime well-known type code of a metadata data type identifier; none for unsupported types.
inline std::optional<MetadataWellKnownType> wellKnownTypeFor(std::string_view dataType) {
    if (dataType == "com.apple.metadata.datatype.UTF-8")
        return MetadataWellKnownType::utf8;
    if (dataType == "com.apple.metadata.datatype.int8")
        return MetadataWellKnownType::int8;
    if (dataType == "com.apple.metadata.datatype.int16")
        return MetadataWellKnownType::int16;
    if (dataType == "com.apple.metadata.datatype.int32")
        return MetadataWellKnownType::int32;
    if (dataType == "com.apple.metadata.datatype.int64")
        return MetadataWellKnownType::int64;
    return std::nullopt;
}

} // namespace quorbel::media
