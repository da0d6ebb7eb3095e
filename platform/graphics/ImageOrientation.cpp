/*
 * Converts between ImageOrientation, its raw enum value and the EXIF Orientation tag, and maps an
 * upright pixel back to its stored pixel. The EXIF mapping goes through one table indexed by tag
 * value minus 1, read forward by imageOrientationFromExif and searched backward by exifValue.
 */
#include "platform/graphics/ImageOrientation.h"

#include <array>

namespace quorbel::graphics {

namespace {
// EXIF value - 1 -> orientation.
constexpr std::array<ImageOrientation, 8> byExif{
    ImageOrientation::up,
    ImageOrientation::upMirrored,
    ImageOrientation::down,
    ImageOrientation::downMirrored,
    ImageOrientation::leftMirrored,
    ImageOrientation::right,
    ImageOrientation::rightMirrored,
    ImageOrientation::left,
};
} // namespace

std::optional<ImageOrientation> imageOrientationFromRaw(int raw) {
    if (raw < 0 || raw > 7)
        return std::nullopt;
    // Raw values 0...7 are exactly the enumerator values, so the cast needs no table.
    return static_cast<ImageOrientation>(raw);
}

int rawValue(ImageOrientation orientation) {
    return static_cast<int>(orientation);
}

std::optional<ImageOrientation> imageOrientationFromExif(int value) {
    if (value < 1 || value > 8)
        return std::nullopt;
    return byExif[static_cast<std::size_t>(value - 1)];
}

int exifValue(ImageOrientation orientation) {
    for (std::size_t i = 0; i < byExif.size(); ++i) {
        if (byExif[i] == orientation)
            return static_cast<int>(i) + 1;
    }
    // The table lists all eight enumerators, so this fallback, tag 1, is reached only for a value
    // outside the enumeration.
    return 1;
}

bool swapsWidthAndHeight(ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::left:
    case ImageOrientation::right:
    case ImageOrientation::leftMirrored:
    case ImageOrientation::rightMirrored:
        return true;
    default:
        return false;
    }
}

bool isMirrored(ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::upMirrored:
    case ImageOrientation::downMirrored:
    case ImageOrientation::leftMirrored:
    case ImageOrientation::rightMirrored:
        return true;
    default:
        return false;
    }
}

// width and height are the stored sizes. Example: right with stored 4×3 is 3×4 upright, and
// upright (0,0) reads stored (0,2), the bottom-left pixel, which a clockwise quarter turn brings
// to the top-left.
StoredPixelIndex storedPixelFor(ImageOrientation orientation, int x, int y, int width, int height) {
    switch (orientation) {
    case ImageOrientation::up:
        return {x, y};
    case ImageOrientation::upMirrored:
        return {width - 1 - x, y};
    case ImageOrientation::down:
        return {width - 1 - x, height - 1 - y};
    case ImageOrientation::downMirrored:
        return {x, height - 1 - y};
    case ImageOrientation::leftMirrored:
        return {y, x};
    case ImageOrientation::right:
        return {y, height - 1 - x};
    case ImageOrientation::rightMirrored:
        return {width - 1 - y, height - 1 - x};
    case ImageOrientation::left:
        return {width - 1 - y, x};
    }
    return {x, y};
}

} // namespace quorbel::graphics
