#include "platform/graphics/ImageCodec.h"

#include <sys/mman.h>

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

namespace {

// A file's bytes in pages of their own, given back to the system when the decode ends. Read into the heap,
// a run of camera photos (12 MB files, decoded a few at a time on pool threads) raises malloc's threshold
// for mapping, and the freed buffers then stay in each thread's heap: the picker's peak over a folder of
// them doubled.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t length) : length_(length) {
        void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
    }
    ~PageBuffer() {
        if (data_)
            ::munmap(data_, length_);
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    std::uint8_t* data() const { return data_; }
    std::span<const std::uint8_t> span() const { return {data_, length_}; }

private:
    std::size_t length_;
    std::uint8_t* data_ = nullptr;
};

} // namespace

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
    if (length == 0)
        return {nullptr, DecodeError::empty};
    PageBuffer bytes(static_cast<std::size_t>(length));
    if (!bytes.data())
        return {nullptr, DecodeError::unreadableFile};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length))
        return {nullptr, DecodeError::unreadableFile};
    return decodeImage(bytes.span(), options);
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
