/*
 * Blurs premultiplied RGBA images with a separable Gaussian: pixels are copied into a float plane,
 * optionally inside a transparent margin, blurred along rows and then along columns, and converted
 * back to bytes. Each direction uses either a normalised, truncated Gaussian kernel or, above
 * exactKernelLimit, three successive running-sum box filters. gaussianBlurred adds a margin of the
 * reach so the spread is kept and shifts the origin to match; gaussianBlurredInPlace uses no
 * margin.
 */
#include "platform/graphics/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorbel::graphics {

namespace {

// Up to this standard deviation the true Gaussian kernel is applied; above it, three box filters whose
// combined variance equals sigma² stand in (same mass, symmetric, cost independent of sigma).
constexpr double exactKernelLimit = 8.0;

// A float RGBA plane, 4 floats per pixel, rows packed.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    Plane(int w, int h) : width(w), height(h), values(4 * static_cast<std::size_t>(w) * h, 0.0f) {}
    float* row(int y) { return values.data() + 4 * static_cast<std::size_t>(width) * y; }
    const float* row(int y) const { return values.data() + 4 * static_cast<std::size_t>(width) * y; }
};

// Weights exp(-i²/2σ²) for i in [-reach, reach] are divided by their sum so the truncated kernel
// keeps each channel's total; sigma 1 with reach 3 gives 7 weights with about 0.40 in the middle.
std::vector<float> gaussianKernel(double sigma, int reach) {
    std::vector<double> weights(2 * static_cast<std::size_t>(reach) + 1);
    double total = 0;
    for (int i = -reach; i <= reach; ++i) {
        weights[i + reach] = std::exp(-(i * i) / (2 * sigma * sigma));
        total += weights[i + reach];
    }
    std::vector<float> kernel(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        kernel[i] = static_cast<float>(weights[i] / total);
    return kernel;
}

// Radii of three centred boxes whose summed variance is closest to sigma² (each box of width 2r+1 has
// variance ((2r+1)² - 1) / 12).
std::vector<int> boxRadii(double sigma) {
    // ideal is the width three equal boxes would need; it is rounded down to an odd width, and m
    // is how many boxes take that width, the rest taking lower + 2. For sigma 10: ideal 20.02,
    // lower 19, upper 21, m 1.5 rounds to 2, so widths 19, 19, 21 and radii 9, 9, 10.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4);
    const int useLower = static_cast<int>(std::lround(m));
    std::vector<int> radii;
    for (int i = 0; i < 3; ++i)
        radii.push_back(((i < useLower) ? lower : upper) / 2);
    return radii;
}

// One line of `count` packed RGBA float pixels, convolved; zero outside the line.
void convolveLine(const float* in, float* out, int count, const std::vector<float>& kernel) {
    const int reach = static_cast<int>(kernel.size() / 2);
    for (int i = 0; i < count; ++i) {
        float sum[4] = {0, 0, 0, 0};
        const int from = std::max(0, i - reach), to = std::min(count - 1, i + reach);
        for (int j = from; j <= to; ++j) {
            const float w = kernel[j - i + reach];
            const float* p = in + 4 * j;
            sum[0] += w * p[0];
            sum[1] += w * p[1];
            sum[2] += w * p[2];
            sum[3] += w * p[3];
        }
        float* o = out + 4 * i;
        o[0] = sum[0];
        o[1] = sum[1];
        o[2] = sum[2];
        o[3] = sum[3];
    }
}

// One line of packed RGBA float pixels averaged over 2·radius+1 neighbours by a running sum.
void boxLine(const float* in, float* out, int count, int radius) {
    // The window sum starts over [-radius, radius] and slides by adding the entering sample and
    // removing the leaving one, so cost per pixel does not depend on radius; sums are kept in
    // double.
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    double sum[4] = {0, 0, 0, 0};
    auto at = [&](int j, int c) { return (j >= 0 && j < count) ? static_cast<double>(in[4 * j + c]) : 0.0; };
    for (int j = -radius; j <= radius; ++j)
        for (int c = 0; c < 4; ++c)
            sum[c] += at(j, c);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<float>(sum[c]) * norm;
            sum[c] += at(i + radius + 1, c) - at(i - radius, c);
        }
    }
}

// Blurs every line of the plane in one direction, in place.
void blurDirection(Plane& plane, bool alongRows, double sigma) {
    const int lines = alongRows ? plane.height : plane.width;
    const int count = alongRows ? plane.width : plane.height;
    // Along rows, pixels are 4 floats apart and lines a whole row apart; along columns it is the
    // reverse.
    const std::size_t stride = alongRows ? 4 : 4 * static_cast<std::size_t>(plane.width);
    const std::size_t lineStep = alongRows ? 4 * static_cast<std::size_t>(plane.width) : 4;
    std::vector<float> in(4 * static_cast<std::size_t>(count)), out(in.size());
    const bool exact = sigma <= exactKernelLimit;
    const std::vector<float> kernel =
        exact ? gaussianKernel(sigma, gaussianReach(sigma)) : std::vector<float>{};
    const std::vector<int> radii = exact ? std::vector<int>{} : boxRadii(sigma);
    for (int l = 0; l < lines; ++l) {
        float* base = plane.values.data() + lineStep * l;
        for (int i = 0; i < count; ++i)
            std::copy_n(base + stride * i, 4, in.data() + 4 * i);
        if (exact) {
            convolveLine(in.data(), out.data(), count, kernel);
        } else {
            // After each pass the swap leaves its result in `in` for the next box; the final swap
            // moves the result to `out` for the copy-back.
            for (int r : radii) {
                boxLine(in.data(), out.data(), count, r);
                std::swap(in, out);
            }
            std::swap(in, out);
        }
        for (int i = 0; i < count; ++i)
            std::copy_n(out.data() + 4 * i, 4, base + stride * i);
    }
}

std::shared_ptr<const Image> toImage(const Plane& plane) {
    std::vector<std::uint8_t> pixels(plane.values.size());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Alpha is rounded and clamped to 0–255 first, and each colour channel is clamped to that
        // alpha so the output stays premultiplied.
        const float alpha = std::clamp(std::nearbyint(plane.values[i + 3]), 0.0f, 255.0f);
        pixels[i + 3] = static_cast<std::uint8_t>(alpha);
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] =
                static_cast<std::uint8_t>(std::clamp(std::nearbyint(plane.values[i + c]), 0.0f, alpha));
    }
    return Image::adopt(plane.width, plane.height, std::move(pixels));
}

Plane blurredPlane(const Image& image, double sigma, int margin) {
    Plane plane(image.width() + 2 * margin, image.height() + 2 * margin);
    const auto pixels = image.pixels();
    for (int y = 0; y < image.height(); ++y) {
        float* row = plane.row(y + margin) + 4 * static_cast<std::size_t>(margin);
        const std::uint8_t* src = pixels.data() + image.bytesPerRow() * y;
        for (std::size_t i = 0; i < image.bytesPerRow(); ++i)
            row[i] = src[i];
    }
    blurDirection(plane, true, sigma);
    blurDirection(plane, false, sigma);
    return plane;
}

} // namespace

int gaussianReach(double sigma) {
    // NaN, infinity and non-positive sigma all give 0; otherwise ceil(3σ), so sigma 1.2 reaches 4.
    return sigma > 0 && std::isfinite(sigma) ? static_cast<int>(std::ceil(3 * sigma)) : 0;
}

PlacedImage gaussianBlurred(const PlacedImage& input, double sigma) {
    const int reach = gaussianReach(sigma);
    if (!input.image || reach == 0)
        return input;
    // long long keeps the addition of 2·reach from overflowing int; a 100×50 image with sigma 2
    // (reach 6) becomes 112×62 with its origin moved by -6 on both axes, and a side above
    // Image::maxSide yields no image.
    const long long grownWidth = input.image->width() + 2ll * reach;
    const long long grownHeight = input.image->height() + 2ll * reach;
    if (grownWidth > Image::maxSide || grownHeight > Image::maxSide)
        return {nullptr, input.originX, input.originY};
    return {toImage(blurredPlane(*input.image, sigma, reach)), input.originX - reach, input.originY - reach};
}

std::shared_ptr<const Image> gaussianBlurredInPlace(const Image& image, double sigma) {
    if (gaussianReach(sigma) == 0)
        return Image::adopt(image.width(), image.height(),
                            std::vector<std::uint8_t>(image.pixels().begin(), image.pixels().end()));
    // With margin 0 the plane matches the image size, and whatever spreads past the edges is
    // dropped.
    return toImage(blurredPlane(image, sigma, 0));
}

} // namespace quorbel::graphics
