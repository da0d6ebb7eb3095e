/*
 * Checks the PNG and JPEG codecs against themselves and against libpng and libjpeg directly.
 * Encoded images must decode back to the same size and pixels, exactly for PNG and within a PSNR
 * bound for JPEG. Orientation is either baked into PNG pixels or carried through JPEG EXIF. Grey,
 * palette and other stored layouts must come out as premultiplied RGBA. As the expected values
 * show, test::wordsOf gives one 32-bit word per pixel, with red in the top byte and alpha in the
 * low byte.
 */
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

namespace quorbel::graphics {
namespace {

using test::fixture;
using test::readFile;

TEST(GraphicsPngCodec, RoundTripIsExactForOpaqueAndTranslucentPixels) {
    for (bool opaque : {true, false}) {
        // A 37x23 image, opaque and translucent, for each of the three encode option sets.
        auto image = test::randomImage(37, 23, 11, opaque);
        for (const PngEncodeOptions& options :
             {PngEncodeOptions{}, PngEncodeOptions::fast(), PngEncodeOptions{0}}) {
            auto bytes = encodePNG(*image, options);
            ASSERT_TRUE(bytes);
            auto decoded = decodePNG(*bytes);
            ASSERT_TRUE(decoded) << describe(decoded.error);
            EXPECT_EQ(decoded.image->width(), 37);
            EXPECT_EQ(decoded.image->height(), 23);
            EXPECT_EQ(test::wordsOf(*decoded.image), test::wordsOf(*image)) << "opaque " << opaque;
        }
    }
}

TEST(GraphicsPngCodec, WritesAnOrientedImageUpright) {
    auto image = test::asymmetricImage(6, 4)->withOrientation(ImageOrientation::right);
    // The decoded PNG reports up, so the encoder turned the pixels to match fixedOrientation of
    // the source.
    auto decoded = imageWithData(*pngData(*image));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->orientation(), ImageOrientation::up);
    EXPECT_EQ(test::wordsOf(*decoded), test::wordsOf(*fixedOrientation(image)));
}

TEST(GraphicsJpegCodec, RoundTripStaysCloseAndQualityMatters) {
    auto image = test::asymmetricImage(64, 48);
    auto best = decodeJPEG(*jpegData(*image, 1.0));
    ASSERT_TRUE(best) << describe(best.error);
    EXPECT_EQ(best.image->width(), 64);
    EXPECT_EQ(best.image->height(), 48);
    EXPECT_TRUE(best.image->isOpaque());
    // The synthetic image needs over 35 dB at quality 1.0. The photo below needs 40 dB at 1.0 and
    // 32 dB at 0.8.
    EXPECT_GT(test::psnr(*best.image, *image), 35);

    auto photo = imageWithContentsOfFile(fixture("photos/DSCN0010.jpg"));
    ASSERT_NE(photo, nullptr);
    for (auto [quality, minimum] : {std::pair{1.0, 40.0}, std::pair{0.8, 32.0}}) {
        auto again = imageWithData(*jpegData(*photo, quality));
        ASSERT_NE(again, nullptr);
        EXPECT_GT(test::psnr(*again, *photo), minimum) << quality;
    }

    const auto small = jpegData(*image, 0.1);
    ASSERT_TRUE(small);
    // Lower quality must give a smaller file for the same image.
    EXPECT_LT(small->size(), jpegData(*image, 1.0)->size());
    // Out-of-range qualities are clamped, not refused.
    EXPECT_TRUE(jpegData(*image, -3));
    EXPECT_TRUE(jpegData(*image, 7));
}

TEST(GraphicsJpegCodec, KeepsOrientationThroughAnExifSegment) {
    // 32x16 pixels with leftMirrored orientation. width() stays the stored 32, while size().width
    // reports 16, the width after the quarter turn the orientation implies.
    auto image = test::asymmetricImage(32, 16)->withOrientation(ImageOrientation::leftMirrored);
    auto decoded = decodeJPEG(*jpegData(*image, 0.9));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.image->orientation(), ImageOrientation::leftMirrored);
    EXPECT_EQ(decoded.image->width(), 32);
    EXPECT_EQ(decoded.image->size().width, 16);
}

TEST(GraphicsJpegCodec, DecodesRealPhotosWithTheirSizes) {
    struct Case {
        const char* file;
        int width, height;
    };
    for (const Case& c :
         {Case{"photos/Canon_40D.jpg", 100, 68}, Case{"photos/DSCN0010.jpg", 640, 480},
          Case{"photos/HMD_Nokia_8.3_5G.jpg", 4608, 1976}, Case{"photos/iphone_hdr_YES.jpg", 3264, 2448}}) {
        // The results test true only when decoding succeeded; every photo, including the large
        // ones, must decode opaque.
        auto result = decodeImageFile(fixture(c.file));
        ASSERT_TRUE(result) << c.file << ": " << describe(result.error);
        EXPECT_EQ(result.image->width(), c.width) << c.file;
        EXPECT_EQ(result.image->height(), c.height) << c.file;
        EXPECT_TRUE(result.image->isOpaque());
    }
    EXPECT_EQ(imageWithContentsOfFile(fixture("photos/no-such-file.jpg")), nullptr);
    // A missing file is reported as its own error, separate from a malformed one.
    EXPECT_EQ(decodeImageFile(fixture("photos/no-such-file.jpg")).error, DecodeError::unreadableFile);
}

TEST(GraphicsPngCodec, GreyAndPaletteFilesComeOutAsPremultipliedRgba) {
    // Two pixels: grey 40 and grey 200.
    const std::uint8_t grey[] = {40, 200};
    // libpng's simplified API: zero-initialise, then set the version, size and format. The write
    // goes into a caller buffer whose size is passed in and updated to the bytes written; the call
    // fails if 1024 bytes are not enough.
    png_image greyImage{};
    greyImage.version = PNG_IMAGE_VERSION;
    greyImage.width = 2;
    greyImage.height = 1;
    greyImage.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> greyPng(1024);
    png_alloc_size_t greySize = greyPng.size();
    // After the size come convert_to_8_bit 0, the pixel data, a row stride of 0 for tightly packed
    // rows, and no colormap.
    ASSERT_TRUE(png_image_write_to_memory(&greyImage, greyPng.data(), &greySize, 0, grey, 0, nullptr));
    greyPng.resize(greySize);
    auto decodedGrey = decodePNG(greyPng);
    ASSERT_TRUE(decodedGrey);
    // 40 is 0x28 and 200 is 0xc8, spread to red, green and blue with opaque alpha.
    EXPECT_EQ(test::wordsOf(*decodedGrey.image), (std::vector<std::uint32_t>{0x282828ff, 0xc8c8c8ff}));

    // A palette of a half-transparent red and an opaque blue (tRNS chunk).
    const std::uint8_t indices[] = {0, 1};
    // Two RGBA colormap entries; the alpha of 128 in the first leads libpng to write a tRNS chunk.
    const std::uint8_t palette[] = {255, 0, 0, 128, 0, 0, 255, 255};
    png_image paletteImage{};
    paletteImage.version = PNG_IMAGE_VERSION;
    paletteImage.width = 2;
    paletteImage.height = 1;
    paletteImage.format = PNG_FORMAT_RGBA_COLORMAP;
    paletteImage.colormap_entries = 2;
    std::vector<std::uint8_t> palettePng(1024);
    png_alloc_size_t paletteSize = palettePng.size();
    ASSERT_TRUE(
        png_image_write_to_memory(&paletteImage, palettePng.data(), &paletteSize, 0, indices, 0, palette));
    palettePng.resize(paletteSize);
    auto decodedPalette = decodePNG(palettePng);
    ASSERT_TRUE(decodedPalette);
    // Premultiplied: red 255 at alpha 128 becomes 255 * 128 / 255 = 128, giving 0x80000080, while
    // the opaque blue stays 0x0000ffff.
    EXPECT_EQ(test::wordsOf(*decodedPalette.image), (std::vector<std::uint32_t>{0x80000080, 0x0000ffff}));
}

TEST(GraphicsJpegCodec, GreyscaleFileComesOutAsOpaqueRgba) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc and reports its size, hence the std::free
    // after the bytes are copied out.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // At quality 100 a flat grey of 90 decodes back to 90, which is 0x5a in each colour byte.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(8, 90);
    // next_scanline counts the rows already written; the same row buffer is passed eight times.
    while (info.next_scanline < 8) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);

    auto decoded = decodeJPEG(bytes);
    ASSERT_TRUE(decoded) << describe(decoded.error);
    for (std::uint32_t word : test::wordsOf(*decoded.image))
        EXPECT_EQ(word, 0x5a5a5affu);
}

TEST(GraphicsCodecs, DecodeEveryStorageLayout) {
    // Small files of each layout the decoders handle: bit depths, interlacing, palettes with
    // transparency, grey with alpha, progressive, restart markers, CMYK, arithmetic coding, EXIF.
    struct Case {
        const char* file;
        int width, height;
        ImageOrientation orientation;
    };
    for (const Case& c :
         {Case{"rgb8.png", 9, 7, ImageOrientation::up},
          Case{"rgba16-interlaced.png", 11, 9, ImageOrientation::up},
          Case{"grey2.png", 13, 5, ImageOrientation::up}, Case{"grey-alpha.png", 6, 6, ImageOrientation::up},
          Case{"palette-trns.png", 8, 8, ImageOrientation::up},
          Case{"palette4-interlaced.png", 10, 10, ImageOrientation::up},
          Case{"rgb-exif.png", 5, 3, ImageOrientation::right},
          Case{"baseline.jpg", 24, 16, ImageOrientation::up},
          Case{"progressive.jpg", 17, 33, ImageOrientation::up},
          Case{"grey-restart.jpg", 40, 24, ImageOrientation::up},
          Case{"cmyk.jpg", 16, 16, ImageOrientation::up}, Case{"arithmetic.jpg", 16, 8, ImageOrientation::up},
          Case{"exif-orientation.jpg", 16, 24, ImageOrientation::right}}) {
        // width and height are the stored pixel sizes; the two right-oriented files carry their
        // orientation in EXIF.
        const auto path =
            std::filesystem::path(QUORBEL_SOURCE_DIR) / "tests/fixtures/graphics/fuzz-seeds" / c.file;
        auto result = decodeImageFile(path);
        ASSERT_TRUE(result) << c.file << ": " << describe(result.error);
        EXPECT_EQ(result.image->width(), c.width) << c.file;
        EXPECT_EQ(result.image->height(), c.height) << c.file;
        EXPECT_EQ(result.image->orientation(), c.orientation) << c.file;
    }
    // The palette's first entry is fully transparent, the second half transparent.
    auto palette = imageWithContentsOfFile(std::filesystem::path(QUORBEL_SOURCE_DIR) /
                                           "tests/fixtures/graphics/fuzz-seeds/palette-trns.png");
    ASSERT_NE(palette, nullptr);
    // The transparent palette entries must survive as alpha, so the image must not decode as
    // opaque.
    EXPECT_FALSE(palette->isOpaque());
}

} // namespace
} // namespace quorbel::graphics
