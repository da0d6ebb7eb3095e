// Crafted files that cost the decoders minutes or a gigabyte before they were bounded: each must be refused
// with its reason, and decodes from outside the app must respect their pixel limit.
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace quorbel::graphics {
namespace {

using test::fixture;
using test::readFile;

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    appendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian32(png, static_cast<std::uint32_t>(::crc32(0, png.data() + start, png.size() - start)));
}

// A 1-bit grey PNG declaring width x height whose image data inflates to only `inflatedLength` zero
// bytes, padded with a private chunk to `padding` bytes so its length alone does not give it away.
std::vector<std::uint8_t> shortOneBitPng(std::uint32_t width, std::uint32_t height,
                                         std::size_t inflatedLength, std::size_t padding) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0}); // depth 1, grey, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "prVt", std::vector<std::uint8_t>(padding, 0x55));
    const std::vector<std::uint8_t> raw(inflatedLength, 0);
    uLongf compressedLength = compressBound(raw.size());
    std::vector<std::uint8_t> compressed(compressedLength);
    EXPECT_EQ(compress2(compressed.data(), &compressedLength, raw.data(), raw.size(), 9), Z_OK);
    compressed.resize(compressedLength);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// A 1-bit grey image of zeros written by libpng with Adam7 interlacing.
std::vector<std::uint8_t> interlacedOneBitPng(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<std::uint8_t> row((width + 7) / 8, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(GraphicsHostileInput, CraftedFilesAreRefusedBeforeTheWork) {
    const auto crafted = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "graphics/fuzz-crashes";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DecodeError expected;
    };
    const Case cases[] = {
        // Arithmetic coding with a body of a few bytes for 16384 x 16384: the data cannot hold the image.
        {"sequential arithmetic, 122 bytes",
         readFile(crafted / "jpeg-sequential-arithmetic-tiny-body-16384.jpg"), DecodeError::truncated},
        {"progressive arithmetic, 704 scans in 12 KB",
         readFile(crafted / "jpeg-progressive-arithmetic-704-scans-16384.jpg"), DecodeError::truncated},
        // Enough data for the frame, but every one of its 384 scans walks every block.
        {"progressive arithmetic, 384 scans, 2048 x 2048 from 64 x 64 data",
         readFile(crafted / "jpeg-progressive-arithmetic-384-scans-patched-2048.jpg"), DecodeError::corrupt},
        {"valid progressive arithmetic, 384 scans, 2048 x 2048",
         readFile(crafted / "jpeg-progressive-arithmetic-384-scans-valid-2048.jpg"), DecodeError::corrupt},
        // 33 KB could hold 16384 rows of 2048 bytes, but the image data inflates to 2 MB only.
        {"1-bit png 16384 x 16384 with 2 MB of rows", shortOneBitPng(16384, 16384, 1 << 21, 33 << 10),
         DecodeError::truncated},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const DecodeResult result = decodeImage(c.bytes);
        EXPECT_EQ(result.image, nullptr) << c.name;
        EXPECT_EQ(result.error, c.expected) << c.name << ": got " << describe(result.error);
    }
}

TEST(GraphicsHostileInput, HighlyCompressedImagesWithAllTheirRowsStillDecode) {
    // The same kind of file as above with every row present, plain and interlaced: the measuring of the
    // inflated rows must agree with libpng's own layout.
    const std::uint32_t width = 1001, height = 999;
    const auto complete =
        shortOneBitPng(width, height, static_cast<std::size_t>((width + 7) / 8 + 1) * height, 0);
    const auto interlaced = interlacedOneBitPng(width, height);
    ASSERT_FALSE(interlaced.empty());
    for (const auto* bytes : {&complete, &interlaced}) {
        const DecodeResult result = decodePNG(*bytes);
        ASSERT_NE(result.image, nullptr) << describe(result.error);
        EXPECT_EQ(result.image->width(), static_cast<int>(width));
        EXPECT_EQ(result.image->height(), static_cast<int>(height));
        EXPECT_EQ(test::wordsOf(*result.image).back(), 0x000000ffu);
    }
    auto cut = interlaced;
    cut.resize(cut.size() / 2);
    EXPECT_EQ(decodePNG(cut).error, DecodeError::truncated);
}

TEST(GraphicsHostileInput, PixelLimitForOutsideImages) {
    const auto png = *encodePNG(*test::asymmetricImage(300, 200));
    const auto jpeg = *encodeJPEG(*test::asymmetricImage(300, 200), 0.8);
    for (const auto* bytes : {&png, &jpeg}) {
        EXPECT_NE(decodeImage(*bytes, DecodeOptions{300 * 200}).image, nullptr);
        const DecodeResult refused = decodeImage(*bytes, DecodeOptions{300 * 200 - 1});
        EXPECT_EQ(refused.image, nullptr);
        EXPECT_EQ(refused.error, DecodeError::tooManyPixels);
    }
    // 64 megapixels is the documented limit: one row more is refused from its header.
    EXPECT_EQ(outsideImageMaxPixels, 8192u * 8192u);
    const auto large = shortOneBitPng(8192, 8193, 0, 0);
    EXPECT_EQ(decodeImage(large, DecodeOptions::outside()).error, DecodeError::tooManyPixels);
}

TEST(GraphicsHostileInput, PicturesAboveTheLimitAreReducedToFitWhenAsked) {
    const auto original = test::asymmetricImage(300, 200);
    const auto png = *encodePNG(*original);
    const auto jpeg = *encodeJPEG(*original, 0.95);
    struct Case {
        std::uint64_t limit;
        int width,
            height; // the largest reduction within the limit: JPEG by 1/2, 1/4, 1/8, PNG by any whole factor
    };
    const Case cases[] = {{300 * 200, 300, 200}, {300 * 200 - 1, 150, 100}, {75 * 50, 75, 50}};
    for (const auto& c : cases)
        for (const auto* bytes : {&png, &jpeg}) {
            const char* kind = bytes == &png ? "png" : "jpeg";
            DecodeOptions options{c.limit};
            options.reduceToFit = true;
            const DecodeResult result = decodeImage(*bytes, options);
            ASSERT_TRUE(result) << kind << " " << c.limit << ": " << describe(result.error);
            EXPECT_EQ(result.image->width(), c.width) << kind << " " << c.limit;
            EXPECT_EQ(result.image->height(), c.height) << kind << " " << c.limit;
            const auto expected = scaledToSize(*original, c.width, c.height);
            EXPECT_LT(test::meanAbsoluteDifference(*result.image, *expected), 12) << kind << " " << c.limit;
        }
    // Without being asked, the same limit refuses.
    EXPECT_EQ(decodeImage(jpeg, DecodeOptions{75 * 50}).error, DecodeError::tooManyPixels);
    // An interlaced PNG cannot be reduced row by row, and a side above the maximum stays refused.
    DecodeOptions fitted{999};
    fitted.reduceToFit = true;
    EXPECT_EQ(decodePNG(interlacedOneBitPng(100, 100), fitted).error, DecodeError::tooManyPixels);
    EXPECT_EQ(decodePNG(shortOneBitPng(Image::maxSide + 1, 8, 0, 0), DecodeOptions::fitted()).error,
              DecodeError::tooLarge);
}

} // namespace
} // namespace quorbel::graphics
