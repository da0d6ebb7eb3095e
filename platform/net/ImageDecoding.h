#pragma once

#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace quorbel::net {

// Limits for images that come from outside: a hostile file must give "no image", never exhaust memory.
struct ImageLimits {
    std::int64_t maximumBytes = std::int64_t{100} << 20;   // encoded size
    std::int64_t maximumPixels = std::int64_t{50'000'000}; // width × height as the header declares it
};

// The pixel size a PNG or JPEG header declares, read without decoding; none when it cannot be found.
struct DeclaredSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
std::optional<DeclaredSize> declaredImageSize(std::span<const std::uint8_t> bytes);

// UIImage(data:) within limits: none for too many bytes, a declared size above the pixel limit, or bytes
// that are no image. The orientation tag of the file is kept.
std::shared_ptr<const graphics::Image> decodeImage(std::span<const std::uint8_t> bytes,
                                                   const ImageLimits& limits = {});

// Pixels across and down a picture is shown at (orientation applied).
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The same for a picture shown filling `cover` (aspect fill): a larger picture is reduced while it is
// decoded and then scaled down until it just covers `cover`, so what is kept depends on where it is shown,
// not on what the file declares. An empty `cover` decodes at full size.
std::shared_ptr<const graphics::Image> decodeImage(std::span<const std::uint8_t> bytes,
                                                   const ImageLimits& limits, PixelSize cover);

} // namespace quorbel::net
