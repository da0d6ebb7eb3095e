/*
 * Helpers for the graphics tests: they read fixtures, build known RGBA images from gradients, a
 * seeded random generator or packed 32-bit words, unpack images back into words, and measure how
 * far two images differ. imageFromWords and wordsOf are inverses, with red in the top byte and
 * alpha in the bottom byte.
 */
#include "tests/graphics/TestImages.h"

#include "platform/graphics/ImageCodec.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace quorbel::graphics::test {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so callers check for emptiness.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(QUORBEL_FIXTURES_DIR) / relative;
}

std::filesystem::path outputFile(const std::string& name) {
    const auto folder = std::filesystem::path(QUORBEL_TEST_OUTPUT) / "graphics";
    // The output folder is created on every call, so a snapshot can be saved with no prior setup.
    std::filesystem::create_directories(folder);
    return folder / name;
}

std::shared_ptr<const Image> asymmetricImage(int width, int height) {
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + 4 * (static_cast<std::size_t>(y) * width + x);
            // Red rises from left to right and green from top to bottom; at x = 299 of 300, red is
            // 255 * 299 / 299 = 255. max(1, ...) keeps a one-pixel side from dividing by zero. The
            // white top-left quarter makes every flip and turn distinguishable.
            p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
            if (x < width / 4 && y < height / 4)
                p[0] = p[1] = p[2] = 255;
        }
    }
    return Image::adopt(width, height, std::move(pixels));
}

std::shared_ptr<const Image> randomImage(int width, int height, unsigned seed, bool opaque) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // No colour byte exceeds alpha, so every pixel is validly premultiplied. The fixed seed
        // reproduces the same image.
        const unsigned alpha = opaque ? 255 : random() % 256;
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(random() % (alpha + 1));
        pixels[i + 3] = static_cast<std::uint8_t>(alpha);
    }
    return Image::adopt(width, height, std::move(pixels));
}

std::shared_ptr<const Image> imageFromWords(int width, int height, const std::vector<std::uint32_t>& rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t word : rgba) {
        pixels.push_back(static_cast<std::uint8_t>(word >> 24));
        pixels.push_back(static_cast<std::uint8_t>(word >> 16));
        pixels.push_back(static_cast<std::uint8_t>(word >> 8));
        pixels.push_back(static_cast<std::uint8_t>(word));
    }
    return Image::adopt(width, height, std::move(pixels));
}

std::vector<std::uint32_t> wordsOf(const Image& image) {
    std::vector<std::uint32_t> words;
    const auto p = image.pixels();
    for (std::size_t i = 0; i < p.size(); i += 4)
        words.push_back(static_cast<std::uint32_t>(p[i]) << 24 | static_cast<std::uint32_t>(p[i + 1]) << 16 |
                        static_cast<std::uint32_t>(p[i + 2]) << 8 | p[i + 3]);
    return words;
}

double meanAbsoluteDifference(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return std::numeric_limits<double>::infinity();
    double total = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i)
        total += std::abs(a.pixels()[i] - b.pixels()[i]);
    return total / static_cast<double>(a.pixels().size());
}

double psnr(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        const double d = a.pixels()[i] - b.pixels()[i];
        squares += d * d;
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // A mean squared error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB.
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(a.pixels().size())));
}

std::filesystem::path saveSnapshot(const Image& image, const std::string& name) {
    const auto path = outputFile(name);
    // If encoding fails, no file is written, but the path is still returned.
    if (auto bytes = encodePNG(image)) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    return path;
}

} // namespace quorbel::graphics::test
