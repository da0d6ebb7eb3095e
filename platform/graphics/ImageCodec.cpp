#include "platform/graphics/ImageCodec.h"

#include <fstream>

namespace quorbel::graphics {

std::string_view describe(DecodeError error) {
    switch (error) {
    case DecodeError::none:
        return "no error";
    case DecodeError::empty:
        return "no image data";
    case DecodeError::unknownFormat:
        return "not a PNG or JPEG image";
    case DecodeError::truncated:
        return "image data is truncated";
    case DecodeError::corrupt:
        return "image data is corrupt";
    case DecodeError::zeroSize:
        return "image has a zero width or height";
    case DecodeError::tooLarge:
        return "image is larger than 16384 pixels on a side";
    case DecodeError::unreadableFile:
        return "image file could not be read";
    case DecodeError::tooManyPixels:
        return "image has more pixels than allowed here";
    }
    return "unknown error";
}

std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return ImageFormat::png;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return ImageFormat::jpeg;
    return std::nullopt;
}

DecodeResult decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    if (bytes.empty())
        return {nullptr, DecodeError::empty};
    switch (sniffImageFormat(bytes).value_or(ImageFormat::png)) {
    case ImageFormat::png:
        return decodePNG(bytes, options);
    case ImageFormat::jpeg:
        return decodeJPEG(bytes, options);
    }
    return {nullptr, DecodeError::unknownFormat};
}

DecodeResult decodeImageFile(const std::filesystem::path& path, const DecodeOptions& options) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {nullptr, DecodeError::unreadableFile};
    file.seekg(0, std::ios::end);
    const auto length = file.tellg();
    if (length < 0)
        return {nullptr, DecodeError::unreadableFile};
    // No legitimate file of an image within Image::maxSide comes near this; refuse before reading.
    constexpr std::streamoff maxFileBytes = std::streamoff{1} << 31;
    if (length > maxFileBytes)
        return {nullptr, DecodeError::tooLarge};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length))
        return {nullptr, DecodeError::unreadableFile};
    return decodeImage(bytes, options);
}

std::shared_ptr<const Image> imageWithData(std::span<const std::uint8_t> bytes,
                                           const DecodeOptions& options) {
    return decodeImage(bytes, options).image;
}

std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path& path,
                                                     const DecodeOptions& options) {
    return decodeImageFile(path, options).image;
}

} // namespace quorbel::graphics
