/*
 * Validates timed-metadata key specifications and turns metadata values into the bytes a sample
 * stores. Both functions map a data type string through wellKnownTypeFor, so only UTF-8 text and
 * the four signed integer widths are accepted.
 */
#include "platform/media/MetadataItem.h"

#include "platform/media/MetadataTypes.h"

namespace quorbel::media {

std::shared_ptr<const MetadataFormatDescription>
MetadataFormatDescription::createWithMetadataSpecifications(std::vector<MetadataSpecification> specs) {
    // An empty list or a single bad entry returns nullptr.
    if (specs.empty())
        return nullptr;
    for (const MetadataSpecification& spec : specs) {
        const auto slash = spec.identifier.find('/');
        // An identifier needs a slash with text on both sides: "mdta/x" passes, while "/x",
        // "mdta/" and "mdta" fail.
        if (slash == std::string::npos || slash == 0 || slash + 1 == spec.identifier.size() ||
            !wellKnownTypeFor(spec.dataType))
            return nullptr;
    }
    return std::shared_ptr<const MetadataFormatDescription>(new MetadataFormatDescription(std::move(specs)));
}

std::optional<std::vector<std::uint8_t>> encodeMetadataValue(const MetadataValue& value,
                                                             const std::string& dataType) {
    const auto type = wellKnownTypeFor(dataType);
    if (!type)
        return std::nullopt;
    // Text must be held as a string and is copied byte for byte, with no terminator.
    if (*type == MetadataWellKnownType::utf8) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text)
            return std::nullopt;
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    const auto* number = std::get_if<std::int64_t>(&value);
    if (!number)
        return std::nullopt;
    int bytes = 0;
    switch (*type) {
    case MetadataWellKnownType::int8:
        bytes = 1;
        break;
    case MetadataWellKnownType::int16:
        bytes = 2;
        break;
    case MetadataWellKnownType::int32:
        bytes = 4;
        break;
    case MetadataWellKnownType::int64:
        bytes = 8;
        break;
    default:
        return std::nullopt;
    }
    // Checks the range for the narrow widths: for int16, limit is 1<<15, so the allowed values run
    // from -32768 to 32767. int64 accepts any value.
    if (bytes < 8) {
        const std::int64_t limit = std::int64_t(1) << (bytes * 8 - 1);
        if (*number < -limit || *number >= limit)
            return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    // Writes the two's-complement value with the most significant byte first, so -2 as int16 gives
    // FF FE.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(std::uint64_t(*number) >> (i * 8)));
    return out;
}

} // namespace quorbel::media
