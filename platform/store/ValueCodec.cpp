/*
 * Implements the two transformable codecs: images as PNG bytes and affine transforms as 48
 * little-endian bytes. Each has one process-wide shared instance. encode gives none for a value of
 * another type and decode gives an empty std::any for bytes it cannot read, while handles lets
 * callers tell a wrong-typed value from one that failed to encode, and isEqual decides whether a
 * write counts as a change.
 */
#include "platform/store/ValueCodec.h"

#include "platform/graphics/ImageCodec.h"

#include <bit>
#include <cstring>

namespace quorbel::store {

namespace {
using ImageRef = std::shared_ptr<const graphics::Image>;

// A null image pointer is treated like a value of another type: no image.
const ImageRef* imageIn(const std::any& value) {
    auto image = std::any_cast<ImageRef>(&value);
    return image && *image ? image : nullptr;
}
} // namespace

// A function-local static, so every call returns the same instance, built once on first use.
std::shared_ptr<const ImageValueCodec> ImageValueCodec::shared() {
    static auto codec = std::make_shared<const ImageValueCodec>();
    return codec;
}

std::optional<std::vector<std::uint8_t>> ImageValueCodec::encode(const std::any& value) const {
    auto image = imageIn(value);
    if (!image) {
        return std::nullopt;
    }
    // The fast zlib/filter setting: still lossless, about six times quicker than the default for a photo
    // at a few percent more bytes, which matters because saving encodes every changed image.
    return graphics::encodePNG(**image, graphics::PngEncodeOptions::fast());
}

bool ImageValueCodec::handles(const std::any& value) const {
    return imageIn(value) != nullptr;
}

// When decoding yields no image the result is an empty std::any, which reads as absent.
std::any ImageValueCodec::decode(std::span<const std::uint8_t> bytes) const {
    auto image = graphics::decodePNG(bytes).image;
    return image ? std::any(ImageRef(image)) : std::any();
}

// Two absent or non-image values are equal and absent versus present is not; two images are equal
// only when they are the same object, so a new image with identical pixels still counts as a
// change.
bool ImageValueCodec::isEqual(const std::any& a, const std::any& b) const {
    auto ia = imageIn(a);
    auto ib = imageIn(b);
    if (!ia || !ib) {
        return !ia && !ib;
    }
    return ia->get() == ib->get(); // images are immutable: the same object is the same value
}

std::shared_ptr<const AffineTransformValueCodec> AffineTransformValueCodec::shared() {
    static auto codec = std::make_shared<const AffineTransformValueCodec>();
    return codec;
}

namespace {
constexpr std::size_t transformBytes = 6 * sizeof(double);

// Writes the bit pattern least significant byte first, so the layout is little-endian on any host;
// getDouble reverses it exactly, -0.0 and NaN payloads included.
void putDouble(std::uint8_t* out, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

double getDouble(const std::uint8_t* in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}
} // namespace

std::optional<std::vector<std::uint8_t>> AffineTransformValueCodec::encode(const std::any& value) const {
    auto t = std::any_cast<graphics::AffineTransform>(&value);
    if (!t) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(transformBytes);
    const double parts[6] = {t->a, t->b, t->c, t->d, t->tx, t->ty};
    for (int i = 0; i < 6; ++i) {
        putDouble(bytes.data() + 8 * i, parts[i]);
    }
    return bytes;
}

std::any AffineTransformValueCodec::decode(std::span<const std::uint8_t> bytes) const {
    // Any other length, e.g. 47 truncated bytes, reads as absent rather than as a partial
    // transform.
    if (bytes.size() != transformBytes) {
        return {};
    }
    const auto* p = bytes.data();
    return graphics::AffineTransform{getDouble(p),      getDouble(p + 8),  getDouble(p + 16),
                                     getDouble(p + 24), getDouble(p + 32), getDouble(p + 40)};
}

bool AffineTransformValueCodec::handles(const std::any& value) const {
    return std::any_cast<graphics::AffineTransform>(&value) != nullptr;
}

bool AffineTransformValueCodec::isEqual(const std::any& a, const std::any& b) const {
    auto ta = std::any_cast<graphics::AffineTransform>(&a);
    auto tb = std::any_cast<graphics::AffineTransform>(&b);
    if (!ta || !tb) {
        return !ta && !tb;
    }
    // Bitwise, so that -0.0 against 0.0 or a NaN component still counts as a change worth saving.
    return std::memcmp(ta, tb, sizeof(graphics::AffineTransform)) == 0;
}

} // namespace quorbel::store
