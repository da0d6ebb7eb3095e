#pragma once

#include "platform/media/CMTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorbel::media {

// Key space of QuickTime metadata keys (reverse-DNS names such as "com.apple.quicktime.content.identifier").
inline constexpr const char* AVMetadataKeySpaceQuickTimeMetadata = "mdta";

// Data type identifiers of metadata values.
inline constexpr const char* kCMMetadataBaseDataType_UTF8 = "com.apple.metadata.datatype.UTF-8";
inline constexpr const char* kCMMetadataBaseDataType_SInt8 = "com.apple.metadata.datatype.int8";
inline constexpr const char* kCMMetadataBaseDataType_SInt16 = "com.apple.metadata.datatype.int16";
inline constexpr const char* kCMMetadataBaseDataType_SInt32 = "com.apple.metadata.datatype.int32";
inline constexpr const char* kCMMetadataBaseDataType_SInt64 = "com.apple.metadata.datatype.int64";

using MetadataValue = std::variant<std::monostate, std::string, std::int64_t>;

// One metadata item: a key in a key space, a value and the data type it is stored as.
struct MetadataItem {
    std::string key;
    std::string keySpace;
    MetadataValue value;
    std::string dataType;

    // "keySpace/key", the form format descriptions use.
    std::string identifier() const { return keySpace + "/" + key; }
};

// Items that hold over a time range of a timed-metadata track.
struct TimedMetadataGroup {
    std::vector<MetadataItem> items;
    CMTimeRange timeRange;
};

struct MetadataSpecification {
    std::string identifier; // "keySpace/key"
    std::string dataType;
};

// The format of a timed-metadata track: boxed metadata ('mebx') with the keys it may carry.
class MetadataFormatDescription {
public:
    static constexpr std::uint32_t kCMMetadataFormatType_Boxed = 0x6D656278; // 'mebx'

    // None when an entry is malformed (no "space/key" identifier) or its data type is unknown.
    static std::shared_ptr<const MetadataFormatDescription>
    createWithMetadataSpecifications(std::vector<MetadataSpecification> specs);

    std::uint32_t formatType() const { return kCMMetadataFormatType_Boxed; }
    const std::vector<MetadataSpecification>& metadataSpecs() const { return specs_; }

private:
    explicit MetadataFormatDescription(std::vector<MetadataSpecification> specs) : specs_(std::move(specs)) {}
    std::vector<MetadataSpecification> specs_;
};

// The value's bytes as stored for `dataType` (big-endian integers, UTF-8 text); none when the value
// does not fit the type.
std::optional<std::vector<std::uint8_t>> encodeMetadataValue(const MetadataValue& value,
                                                             const std::string& dataType);

} // namespace quorbel::media
