/*
 * Scales premultiplied RGBA pixels with a separable three-lobe Lanczos filter in fixed point,
 * producing either the whole scaled image or any window of it. makeFilter builds, per axis, each
 * output coordinate's first source index and weights. horizontalPass filters only the source rows
 * the vertical filter reads into a 16-bit buffer, and verticalPass combines those rows into the
 * destination, clamping colour to alpha. parallelRows spreads each pass over threads and returns
 * only after all have finished, so the second pass always sees a complete intermediate buffer.
 */
#include "platform/graphics/Resample.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace quorbel::graphics {

namespace {

constexpr int lobes = 3;
constexpr int weightBits = 14; // filter weights in fixed point, sum = 1 << weightBits
constexpr int middleBits = 6;  // the horizontal pass keeps 6 fractional bits for the vertical one

double sinc(double x) {
    if (x == 0)
        return 1;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Zero from three units out, so a tap's weight vanishes beyond the support makeFilter computes.
double lanczos(double x) {
    return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0;
}

// For each output coordinate of a window: the first source index and the fixed-point weights of its taps.
// All rows share one tap count so the loops are regular; short rows are padded with zero weights.
struct Filter {
    int taps = 0;
    std::vector<int> start;
    std::vector<std::int16_t> weights; // taps per output coordinate
};

// The filter of the `count` coordinates from `offset` on of a source of `sourceSize` scaled to
// `scaledSize`; each coordinate's weights are the same as in the whole scaled line.
Filter makeFilter(int sourceSize, int scaledSize, int offset, int count) {
    // Worked example: shrinking 1000 pixels to 250 gives scale 0.25, a kernel stretched to a
    // support of 12 source pixels and 25 taps; enlarging keeps support 3 and 7 taps.
    const double scale = static_cast<double>(scaledSize) / sourceSize;
    const double stretch = std::min(1.0, scale); // widen the kernel when shrinking
    const double support = lobes / stretch;
    Filter filter;
    // Capping taps at sourceSize keeps sourceSize - taps non-negative, which the clamp of first
    // below relies on.
    filter.taps = std::min(sourceSize, static_cast<int>(std::ceil(2 * support)) + 1);
    filter.start.resize(count);
    filter.weights.assign(static_cast<std::size_t>(count) * filter.taps, 0);

    std::vector<double> raw(filter.taps);
    for (int i = 0; i < count; ++i) {
        // Maps the output pixel's centre back into source coordinates; with scale 0.25 and offset
        // 0, output 0 lands at 1.5.
        const double centre = (offset + i + 0.5) / scale - 0.5;
        // For that centre, floor(1.5 - 12) + 1 = -10, which the clamp below moves to 0.
        int first = static_cast<int>(std::floor(centre - support)) + 1;
        // Keep the window inside the source; taps past an edge fold onto the edge pixel.
        first = std::clamp(first, 0, sourceSize - filter.taps);
        std::fill(raw.begin(), raw.end(), 0.0);
        double total = 0;
        for (int j = static_cast<int>(std::floor(centre - support)) + 1; j <= std::floor(centre + support);
             ++j) {
            const double w = lanczos((j - centre) * stretch);
            if (w == 0)
                continue;
            // Taps beyond the source fold onto its edge pixel, so their weight adds to the edge
            // rather than being lost; any that still fall outside the window are dropped.
            const int k = std::clamp(j, 0, sourceSize - 1) - first;
            if (k < 0 || k >= filter.taps)
                continue;
            raw[k] += w;
            total += w;
        }
        // When the weights sum to zero, the nearest source pixel takes all of it, so the
        // normalisation below never divides by zero.
        if (total == 0) {
            raw[std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1) - first] = 1;
            total = 1;
        }
        // Round to fixed point, then give the rounding remainder to the largest weight so the sum is
        // exact and a flat picture stays flat.
        std::int16_t* out = filter.weights.data() + static_cast<std::size_t>(i) * filter.taps;
        int sum = 0, largest = 0;
        for (int k = 0; k < filter.taps; ++k) {
            out[k] = static_cast<std::int16_t>(std::lround(raw[k] / total * (1 << weightBits)));
            sum += out[k];
            if (out[k] > out[largest])
                largest = k;
        }
        out[largest] = static_cast<std::int16_t>(out[largest] + ((1 << weightBits) - sum));
        filter.start[i] = first;
    }
    return filter;
}

// Runs body(begin, end) over [0, count) split across the machine's cores when the work is large.
template <typename Body> void parallelRows(int count, std::size_t workPerRow, Body body) {
    // hardware_concurrency may report 0, so at least one core is assumed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t total = workPerRow * static_cast<std::size_t>(count);
    // Roughly one thread per 200000 units of work: 1000 rows of 500 each give 2 threads, never
    // more than the cores or the rows.
    const int threads = static_cast<int>(std::min<std::size_t>(
        {cores, static_cast<std::size_t>(count), std::max<std::size_t>(1, total / 200000)}));
    if (threads <= 1) {
        body(0, count);
        return;
    }
    // Each jthread joins when the vector is destroyed on return, so every range is finished before
    // parallelRows returns.
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    // Ranges of ceil(count / threads) rows: 10 rows on 4 threads give 0–3, 3–6, 6–9 and 9–10.
    const int chunk = (count + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int begin = t * chunk, end = std::min(count, begin + chunk);
        if (begin < end)
            workers.emplace_back([=] { body(begin, end); });
    }
    // The calling thread takes the first range itself instead of idling.
    body(0, std::min(count, chunk));
}

// Filters source rows firstRow + rowBegin ... firstRow + rowEnd into `middle`, whose row 0 is firstRow.
void horizontalPass(ConstPixelBuffer source, const Filter& filter, int destinationWidth, std::int16_t* middle,
                    int firstRow, int rowBegin, int rowEnd) {
    const int taps = filter.taps;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const std::uint8_t* row = source.data + source.rowBytes * (firstRow + y);
        std::int16_t* out = middle + 4 * static_cast<std::size_t>(destinationWidth) * y;
        for (int x = 0; x < destinationWidth; ++x) {
            const std::uint8_t* p = row + 4 * filter.start[x];
            const std::int16_t* w = filter.weights.data() + static_cast<std::size_t>(x) * taps;
            std::int32_t r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < taps; ++k, p += 4) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
                a += w[k] * p[3];
            }
            // Weights sum to 2^14, so shifting by 8 leaves 6 fractional bits: a flat 255 becomes
            // 255 · 16384 >> 8 = 16320 = 255 · 64. Negative lobes can overshoot, hence the clamp
            // to the int16 range.
            constexpr int shift = weightBits - middleBits;
            constexpr int half = 1 << (shift - 1);
            out[4 * x] = static_cast<std::int16_t>(std::clamp((r + half) >> shift, -32768, 32767));
            out[4 * x + 1] = static_cast<std::int16_t>(std::clamp((g + half) >> shift, -32768, 32767));
            out[4 * x + 2] = static_cast<std::int16_t>(std::clamp((b + half) >> shift, -32768, 32767));
            out[4 * x + 3] = static_cast<std::int16_t>(std::clamp((a + half) >> shift, -32768, 32767));
        }
    }
}

void verticalPass(const std::int16_t* middle, int firstRow, const Filter& filter, PixelBuffer destination,
                  int rowBegin, int rowEnd) {
    const int taps = filter.taps;
    const std::size_t length = 4 * static_cast<std::size_t>(destination.width);
    std::vector<std::int32_t> sums(length);
    for (int y = rowBegin; y < rowEnd; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        // The vertical filter was built for destination rows, so y indexes it directly.
        const std::int16_t* w = filter.weights.data() + static_cast<std::size_t>(y) * taps;
        for (int k = 0; k < taps; ++k) {
            const std::int32_t weight = w[k];
            // Padding taps carry zero weight and are skipped.
            if (weight == 0)
                continue;
            // start never decreases along y, so start[y] + k - firstRow lies within the rows the
            // horizontal pass filled.
            const std::int16_t* row =
                middle + length * static_cast<std::size_t>(filter.start[y] + k - firstRow);
            for (std::size_t i = 0; i < length; ++i)
                sums[i] += weight * row[i];
        }
        // Shifting by 20 removes both the 14 weight bits and the 6 intermediate bits, rounding to
        // nearest.
        constexpr int shift = weightBits + middleBits;
        constexpr int half = 1 << (shift - 1);
        std::uint8_t* out = destination.data + destination.rowBytes * y;
        for (std::size_t i = 0; i < length; i += 4) {
            const int alpha = std::clamp((sums[i + 3] + half) >> shift, 0, 255);
            out[i + 3] = static_cast<std::uint8_t>(alpha);
            // Overshoot must not leave colour above alpha in premultiplied pixels.
            for (std::size_t c = 0; c < 3; ++c)
                out[i + c] = static_cast<std::uint8_t>(std::clamp((sums[i + c] + half) >> shift, 0, alpha));
        }
    }
}

bool valid(const std::uint8_t* data, int width, int height, std::size_t rowBytes) {
    return data != nullptr && width > 0 && height > 0 && width <= Image::maxSide &&
           height <= Image::maxSide && rowBytes >= 4 * static_cast<std::size_t>(width);
}

} // namespace

bool lanczosScale(ConstPixelBuffer source, PixelBuffer destination) {
    // The destination is the whole scaled image, so the window starts at the origin and spans it.
    return lanczosScaleRegion(source, destination.width, destination.height, 0, 0, destination);
}

bool lanczosScaleRegion(ConstPixelBuffer source, long long scaledWidth, long long scaledHeight, int left,
                        int top, PixelBuffer destination) {
    if (!valid(source.data, source.width, source.height, source.rowBytes) ||
        !valid(destination.data, destination.width, destination.height, destination.rowBytes))
        return false;
    // Sides of the scaled image are limited by maxScaledSide, and the window must lie inside it;
    // the edges are summed in long long so they cannot overflow int.
    if (scaledWidth <= 0 || scaledHeight <= 0 || scaledWidth > maxScaledSide ||
        scaledHeight > maxScaledSide || left < 0 || top < 0 ||
        static_cast<long long>(left) + destination.width > scaledWidth ||
        static_cast<long long>(top) + destination.height > scaledHeight)
        return false;
    // Each filter covers only the window's coordinates, from left and top, with the weights they
    // would have in the full scaled line.
    const Filter horizontal =
        makeFilter(source.width, static_cast<int>(scaledWidth), left, destination.width);
    const Filter vertical =
        makeFilter(source.height, static_cast<int>(scaledHeight), top, destination.height);
    // Only the source rows some output row reads are filtered horizontally.
    const int firstRow = vertical.start.front();
    // start is non-decreasing, so its first and last entries bound every source row the vertical
    // pass reads.
    const int lastRow = vertical.start.back() + vertical.taps;
    // Intermediate rows hold four int16 values per destination pixel, only for that span of source
    // rows.
    std::unique_ptr<std::int16_t[]> middle(
        new std::int16_t[4 * static_cast<std::size_t>(destination.width) * (lastRow - firstRow)]);
    // Horizontal work per row is destination width times taps, which sets how many threads are
    // worth starting.
    parallelRows(lastRow - firstRow, static_cast<std::size_t>(destination.width) * horizontal.taps,
                 [&](int begin, int end) {
                     horizontalPass(source, horizontal, destination.width, middle.get(), firstRow, begin,
                                    end);
                 });
    parallelRows(
        destination.height, static_cast<std::size_t>(destination.width) * vertical.taps,
        [&](int begin, int end) { verticalPass(middle.get(), firstRow, vertical, destination, begin, end); });
    return true;
}

std::shared_ptr<const Image> lanczosScaled(const Image& image, int width, int height) {
    if (width <= 0 || height <= 0 || width > Image::maxSide || height > Image::maxSide)
        return nullptr;
    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(width) * height);
    if (!lanczosScale({image.pixels().data(), image.width(), image.height(), image.bytesPerRow()},
                      {out.data(), width, height, 4 * static_cast<std::size_t>(width)}))
        return nullptr;
    return Image::adopt(width, height, std::move(out));
}

std::shared_ptr<const Image> lanczosScaledRegion(const Image& image, long long scaledWidth,
                                                 long long scaledHeight, PixelRect region) {
    // Only the region's own size is checked here; its position and the scaled size are checked by
    // lanczosScaleRegion.
    if (region.isEmpty() || region.width > Image::maxSide || region.height > Image::maxSide)
        return nullptr;
    std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(region.width) * region.height);
    if (!lanczosScaleRegion(
            {image.pixels().data(), image.width(), image.height(), image.bytesPerRow()}, scaledWidth,
            scaledHeight, region.x, region.y,
            {out.data(), region.width, region.height, 4 * static_cast<std::size_t>(region.width)}))
        return nullptr;
    return Image::adopt(region.width, region.height, std::move(out));
}

} // namespace quorbel::graphics
