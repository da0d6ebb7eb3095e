#pragma once

#include <cstdint>
#include <optional>

namespace quorbel::graphics {

// How the stored pixels must be turned to appear upright. Raw values follow the phone toolkit's
// enumeration; `exifValue` / `fromExifValue` convert to and from the EXIF Orientation tag (1...8).
enum class ImageOrientation : int {
    up = 0,
    down = 1,          // turned half a turn
    left = 2,          // stored pixels must turn a quarter turn counter-clockwise to be upright
    right = 3,         // stored pixels must turn a quarter turn clockwise to be upright
    upMirrored = 4,    // flipped left to right
    downMirrored = 5,  // flipped top to bottom
    leftMirrored = 6,  // transposed (main diagonal)
    rightMirrored = 7, // transversed (anti-diagonal)
};

std::optional<ImageOrientation> imageOrientationFromRaw(int raw);
int rawValue(ImageOrientation orientation);

// EXIF tag value 1...8; anything else gives nullopt.
std::optional<ImageOrientation> imageOrientationFromExif(int exifValue);
int exifValue(ImageOrientation orientation);

// True for left, right and their mirrored forms: the upright picture swaps width and height.
bool swapsWidthAndHeight(ImageOrientation orientation);
bool isMirrored(ImageOrientation orientation);

// Where the upright pixel (x, y) comes from in the stored bitmap of `width` x `height` pixels.
struct StoredPixelIndex {
    int x;
    int y;
};
StoredPixelIndex storedPixelFor(ImageOrientation orientation, int uprightX, int uprightY, int width,
                                int height);

} // namespace quorbel::graphics
