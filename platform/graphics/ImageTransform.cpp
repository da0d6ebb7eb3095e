/*
 * Makes new images from an existing one: upright copies under an orientation, quarter turns and
 * flips, crops, scalings and drawings through an affine transform onto a canvas of chosen size.
 * Orientation work goes through applyOrientation, which copies pixels by stride. drawImage samples
 * the source at the inverse-transformed centre of each canvas pixel and blends it over a blank
 * premultiplied canvas, or, for high quality with only scale and translation, hands off to the
 * Lanczos path.
 */
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorbel::graphics {

namespace {

// The upright bitmap of `image` under `orientation`, keeping the image's scale. The mapping from an
// upright pixel to its stored pixel is affine, so it is walked with two strides.
std::shared_ptr<const Image> applyOrientation(const Image& image, ImageOrientation orientation,
                                              double scale) {
    const int w = image.width(), h = image.height();
    const bool swap = swapsWidthAndHeight(orientation);
    const int outW = swap ? h : w, outH = swap ? w : h;
    const auto origin = storedPixelFor(orientation, 0, 0, w, h);
    const auto nextX = storedPixelFor(orientation, 1, 0, w, h);
    const auto nextY = storedPixelFor(orientation, 0, 1, w, h);
    // Example, right on stored 4×3: origin (0,2) gives start 8; upright x+1 reads stored (0,1), so
    // stepX = -4; upright y+1 reads stored (1,2), so stepY = 1: each upright row climbs one stored
    // column.
    const std::ptrdiff_t stepX = (nextX.y - origin.y) * static_cast<std::ptrdiff_t>(w) + (nextX.x - origin.x);
    const std::ptrdiff_t stepY = (nextY.y - origin.y) * static_cast<std::ptrdiff_t>(w) + (nextY.x - origin.x);
    const std::ptrdiff_t start = origin.y * static_cast<std::ptrdiff_t>(w) + origin.x;

    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(outW) * outH);
    const std::uint8_t* src = image.pixels().data();
    std::uint8_t* dst = out.data();
    for (int y = 0; y < outH; ++y) {
        std::ptrdiff_t index = start + stepY * y;
        for (int x = 0; x < outW; ++x, index += stepX, dst += 4)
            std::memcpy(dst, src + 4 * index, 4);
    }
    // The image's own orientation tag is not consulted; the given orientation is applied to the
    // stored pixels and the result is tagged up.
    return Image::adopt(outW, outH, std::move(out), scale, ImageOrientation::up);
}

ImageOrientation orientationForTurns(int quarterTurns, bool mirror) {
    // Normalises any integer, negative included: -1 becomes 3 and 5 becomes 1.
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        // One quarter turn is right, whose stored pixels turn clockwise to stand upright;
        // mirroring picks the mirrored form of the same turn.
        return mirror ? ImageOrientation::leftMirrored : ImageOrientation::right;
    case 2:
        return mirror ? ImageOrientation::downMirrored : ImageOrientation::down;
    case 3:
        return mirror ? ImageOrientation::rightMirrored : ImageOrientation::left;
    default:
        return mirror ? ImageOrientation::upMirrored : ImageOrientation::up;
    }
}

// Takes long long so sizes computed in wider types are checked before being narrowed to int.
bool validSide(long long side) {
    return side > 0 && side <= Image::maxSide;
}

// Premultiplied source-over: dst := src + dst·(1 - srcAlpha).
void blendOver(std::uint8_t* dst, const std::uint8_t* src) {
    const unsigned inverse = 255 - src[3];
    if (inverse == 0) {
        // An opaque source replaces the destination outright.
        std::memcpy(dst, src, 4);
        return;
    }
    for (int c = 0; c < 4; ++c)
        dst[c] = static_cast<std::uint8_t>(src[c] + (dst[c] * inverse + 127) / 255);
}

std::vector<std::uint8_t> blankCanvas(int width, int height, bool opaque) {
    std::vector<std::uint8_t> canvas(4 * static_cast<std::size_t>(width) * height, 0);
    if (opaque) {
        for (std::size_t i = 3; i < canvas.size(); i += 4)
            canvas[i] = 255;
    }
    return canvas;
}

void sampleBilinear(const Image& image, double sx, double sy, std::uint8_t* out) {
    // Pixel centres sit at half-integers; outside the bitmap the edge pixels repeat.
    const double fx = sx - 0.5, fy = sy - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    // Example: sx = 2.0 gives fx = 1.5, x0 = 1 and tx = 0.5, halfway between the centres of
    // columns 1 and 2.
    const double tx = fx - x0, ty = fy - y0;
    const int w = image.width(), h = image.height();
    const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
    const int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
    const std::uint8_t* p = image.pixels().data();
    const std::size_t row = image.bytesPerRow();
    const std::uint8_t* p00 = p + row * ya + 4 * xa;
    const std::uint8_t* p10 = p + row * ya + 4 * xb;
    const std::uint8_t* p01 = p + row * yb + 4 * xa;
    const std::uint8_t* p11 = p + row * yb + 4 * xb;
    for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p10[c] - p00[c]) * tx;
        const double bottom = p01[c] + (p11[c] - p01[c]) * tx;
        out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(top + (bottom - top) * ty), 0l, 255l));
    }
}

// A drawing that only scales and moves, done with Lanczos: resample only the part of the covered pixel
// size that falls on the canvas, flip it for negative scales, then place it at the rounded position.
std::shared_ptr<const Image> drawAxisAlignedHighQuality(const Image& image, int canvasWidth, int canvasHeight,
                                                        const AffineTransform& t, bool opaque) {
    const double x0 = t.tx, x1 = t.a * image.width() + t.tx;
    const double y0 = t.ty, y1 = t.d * image.height() + t.ty;
    // The span the image covers on the canvas, before clipping, is refused above maxScaledSide, so
    // no oversize resample is attempted.
    if (std::max(std::abs(x1 - x0), std::abs(y1 - y0)) > static_cast<double>(maxScaledSide))
        return nullptr;
    std::vector<std::uint8_t> canvas = blankCanvas(canvasWidth, canvasHeight, opaque);
    // Wholly off the canvas (which also keeps the rounding below in range).
    if (std::max(x0, x1) <= 0 || std::min(x0, x1) >= canvasWidth || std::max(y0, y1) <= 0 ||
        std::min(y0, y1) >= canvasHeight)
        return Image::adopt(canvasWidth, canvasHeight, std::move(canvas));
    const long long left = std::lround(std::min(x0, x1)), right = std::lround(std::max(x0, x1));
    const long long top = std::lround(std::min(y0, y1)), bottom = std::lround(std::max(y0, y1));
    const long long visibleLeft = std::max(left, 0ll), visibleRight = std::min<long long>(right, canvasWidth);
    const long long visibleTop = std::max(top, 0ll),
                    visibleBottom = std::min<long long>(bottom, canvasHeight);
    if (visibleLeft < visibleRight && visibleTop < visibleBottom) {
        // The visible part's place in the scaled bitmap before any flip.
        const bool flipX = t.a < 0, flipY = t.d < 0;
        // Example with flipX: left 10, right 110 on a canvas 50 wide gives visible columns
        // 10...50; the leftmost visible column shows scaled column 99, so the region is scaled
        // columns 60...99, which the flip puts into canvas order.
        const PixelRect region{static_cast<int>(flipX ? right - visibleRight : visibleLeft - left),
                               static_cast<int>(flipY ? bottom - visibleBottom : visibleTop - top),
                               static_cast<int>(visibleRight - visibleLeft),
                               static_cast<int>(visibleBottom - visibleTop)};
        std::shared_ptr<const Image> scaled = lanczosScaledRegion(image, right - left, bottom - top, region);
        if (scaled && (flipX || flipY))
            scaled = rotatedQuarterTurns(*scaled, flipY ? 2 : 0, flipX != flipY);
        if (!scaled)
            return nullptr;
        for (int y = 0; y < region.height; ++y)
            for (int x = 0; x < region.width; ++x) {
                const std::uint8_t* src = scaled->pixels().data() + scaled->bytesPerRow() * y + 4 * x;
                blendOver(canvas.data() +
                              4 * (static_cast<std::size_t>(visibleTop + y) * canvasWidth + visibleLeft + x),
                          src);
            }
    }
    return Image::adopt(canvasWidth, canvasHeight, std::move(canvas));
}

} // namespace

std::shared_ptr<const Image> fixedOrientation(const std::shared_ptr<const Image>& image) {
    // A null image or one already up is handed back as the same pointer, without copying.
    if (!image || image->orientation() == ImageOrientation::up)
        return image;
    return applyOrientation(*image, image->orientation(), image->scale());
}

std::shared_ptr<const Image> rotatedQuarterTurns(const Image& image, int quarterTurns,
                                                 bool mirrorHorizontally) {
    // Results here and in the two flips below have scale 1, whatever the input's scale.
    return applyOrientation(image, orientationForTurns(quarterTurns, mirrorHorizontally), 1.0);
}

std::shared_ptr<const Image> flippedHorizontally(const Image& image) {
    return applyOrientation(image, ImageOrientation::upMirrored, 1.0);
}

std::shared_ptr<const Image> flippedVertically(const Image& image) {
    return applyOrientation(image, ImageOrientation::downMirrored, 1.0);
}

std::shared_ptr<const Image> cropped(const Image& image, PixelRect rect) {
    const long long left = std::max<long long>(rect.x, 0);
    const long long top = std::max<long long>(rect.y, 0);
    // Sums in long long so rect.x + rect.width cannot overflow int. Example: rect (-5,0,10,10) on
    // 8×8 clips to columns 0...5 and rows 0...8, a 5×8 crop.
    const long long right = std::min<long long>(static_cast<long long>(rect.x) + rect.width, image.width());
    const long long bottom =
        std::min<long long>(static_cast<long long>(rect.y) + rect.height, image.height());
    // Non-positive rect sizes and rectangles wholly outside the bitmap give nullptr.
    if (rect.width <= 0 || rect.height <= 0 || right <= left || bottom <= top)
        return nullptr;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + 4 * static_cast<std::size_t>(w) * y,
                    image.pixels().data() + image.bytesPerRow() * (top + y) + 4 * left,
                    4 * static_cast<std::size_t>(w));
    // The rectangle is in stored pixels and the orientation tag is kept, so the crop turns upright
    // the same way as its source.
    return Image::adopt(w, h, std::move(out), image.scale(), image.orientation());
}

std::shared_ptr<const Image> scaledToSize(const Image& image, int width, int height, Interpolation quality) {
    if (!validSide(width) || !validSide(height))
        return nullptr;
    // High quality resamples the whole image with Lanczos; other qualities draw through a pure
    // scaling transform.
    if (quality == Interpolation::high)
        return lanczosScaled(image, width, height);
    return drawImage(image, width, height,
                     AffineTransform::scale(static_cast<double>(width) / image.width(),
                                            static_cast<double>(height) / image.height()),
                     quality);
}

std::shared_ptr<const Image> scaledToFit(const Image& image, int maxWidth, int maxHeight,
                                         Interpolation quality) {
    if (maxWidth <= 0 || maxHeight <= 0)
        return nullptr;
    // The smaller ratio keeps both sides within bounds and keeps the aspect ratio: 400×200 into
    // 100×100 gives s = 0.25, hence 100×50. Floor and the minimum of 1 keep a thin image at least
    // one pixel across.
    const double s = std::min(static_cast<double>(maxWidth) / image.width(),
                              static_cast<double>(maxHeight) / image.height());
    const long long w = std::max(1ll, static_cast<long long>(std::floor(image.width() * s)));
    const long long h = std::max(1ll, static_cast<long long>(std::floor(image.height() * s)));
    // A large upscale can exceed maxSide; it is refused here before narrowing to int.
    if (!validSide(w) || !validSide(h))
        return nullptr;
    return scaledToSize(image, static_cast<int>(w), static_cast<int>(h), quality);
}

std::shared_ptr<const Image> drawImage(const Image& image, int canvasWidth, int canvasHeight,
                                       const AffineTransform& t, Interpolation quality, bool opaque) {
    if (!validSide(canvasWidth) || !validSide(canvasHeight))
        return nullptr;
    // A non-finite coefficient would make the inverse and the per-pixel coordinates meaningless,
    // so it is refused.
    if (!std::isfinite(t.a) || !std::isfinite(t.b) || !std::isfinite(t.c) || !std::isfinite(t.d) ||
        !std::isfinite(t.tx) || !std::isfinite(t.ty))
        return nullptr;
    // Only a pure scale and translation with no zero scale takes the Lanczos path; high quality
    // with rotation or shear falls to bilinear sampling below.
    if (quality == Interpolation::high && t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0)
        return drawAxisAlignedHighQuality(image, canvasWidth, canvasHeight, t, opaque);

    std::vector<std::uint8_t> canvas = blankCanvas(canvasWidth, canvasHeight, opaque);
    // A singular transform collapses the image to a line or point, so the canvas is returned
    // blank.
    if (t.determinant() != 0) {
        const AffineTransform inverse = t.inverted();
        const int w = image.width(), h = image.height();
        std::uint8_t sample[4];
        for (int y = 0; y < canvasHeight; ++y) {
            for (int x = 0; x < canvasWidth; ++x) {
                double sx = 0, sy = 0;
                // Each canvas pixel centre is mapped back into the image; pixels whose centre
                // lands outside keep the blank canvas.
                inverse.apply(x + 0.5, y + 0.5, sx, sy);
                if (!(sx >= 0 && sy >= 0 && sx < w && sy < h))
                    continue;
                const std::uint8_t* src = sample;
                // sx and sy are non-negative here, so the int cast is a floor: nearest neighbour
                // picks the pixel containing the point.
                if (quality == Interpolation::none)
                    src = image.pixels().data() + image.bytesPerRow() * static_cast<int>(sy) +
                          4 * static_cast<int>(sx);
                else
                    sampleBilinear(image, sx, sy, sample);
                blendOver(canvas.data() + 4 * (static_cast<std::size_t>(y) * canvasWidth + x), src);
            }
        }
    }
    return Image::adopt(canvasWidth, canvasHeight, std::move(canvas));
}

std::shared_ptr<const Image> drawImageInRect(const Image& image, int canvasWidth, int canvasHeight, Rect rect,
                                             Interpolation quality, bool opaque) {
    // Maps the image's pixel grid onto rect: a negative rect size flips, and a zero one gives a
    // singular transform and so a blank canvas.
    const AffineTransform t{rect.size.width / image.width(),
                            0,
                            0,
                            rect.size.height / image.height(),
                            rect.origin.x,
                            rect.origin.y};
    return drawImage(image, canvasWidth, canvasHeight, t, quality, opaque);
}

} // namespace quorbel::graphics
