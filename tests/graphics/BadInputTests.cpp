/*
 * Feeds the image decoders inputs they must refuse and checks that each fails with the expected
 * DecodeError instead of returning an image. The helpers build those inputs. frameHeaderOffset
 * locates a JPEG frame header so jpegWithSize can patch the declared size. pngWithSize rewrites
 * the IHDR size of a freshly encoded PNG and recomputes its checksum with crc32, so the size, not
 * the checksum, is what gets refused. The tests cover cut and resized files, a corrupted photo,
 * saved fuzzer inputs and files with bytes flipped at intervals.
 */
#include "platform/graphics/ImageCodec.h"
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorbel::graphics {
namespace {

using test::fixture;
using test::readFile;

// Offset of the first frame header (SOF0...SOF2) segment's marker in a JPEG.
std::size_t frameHeaderOffset(const std::vector<std::uint8_t>& jpeg) {
    // Starts after the two-byte start-of-image marker. Each segment is 0xff, a marker byte and a
    // big-endian length that counts itself but not the marker, so the next segment starts 2 +
    // length further on: a length of 16 at offset 2 moves to offset 20. The walk stops at the
    // first byte that is not 0xff. A return of 0 means no frame header was found, since the walk
    // never looks before offset 2.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        const std::uint8_t marker = jpeg[at + 1];
        // Markers 0xc0 to 0xc2 are the baseline, extended sequential and progressive frame
        // headers.
        if (marker >= 0xc0 && marker <= 0xc2)
            return at;
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    return 0;
}

void putBigEndian16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void putBigEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    putBigEndian16(bytes, at, value >> 16);
    putBigEndian16(bytes, at + 2, value & 0xffff);
}

std::vector<std::uint8_t> jpegWithSize(unsigned width, unsigned height) {
    auto bytes = readFile(fixture("photos/Canon_40D.jpg"));
    const std::size_t sof = frameHeaderOffset(bytes);
    EXPECT_NE(sof, 0u);
    // The EXPECT above already fails the test; returning an empty vector keeps the case list
    // buildable.
    if (sof == 0)
        return {};
    // A frame header holds the marker (2 bytes), the length (2) and the precision (1), so the
    // big-endian height sits at +5 and the width at +7.
    putBigEndian16(bytes, sof + 5, height);
    putBigEndian16(bytes, sof + 7, width);
    return bytes;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the reflected
        // polynomial 0xedb88320 is XORed in without a branch. The start value of all ones and the
        // final inversion match the PNG chunk checksum.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small valid PNG whose header is rewritten (with a matching checksum) to declare another size.
std::vector<std::uint8_t> pngWithSize(std::uint32_t width, std::uint32_t height) {
    // After the 8-byte PNG signature, IHDR's length sits at 8 and its type at 12, so the width is
    // at 16 and the height at 20.
    auto bytes = *encodePNG(*test::asymmetricImage(4, 4));
    putBigEndian32(bytes, 16, width);
    putBigEndian32(bytes, 20, height);
    // The chunk CRC covers the 4-byte type plus the 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them, at 29.
    putBigEndian32(bytes, 29, crc32(bytes.data() + 12, 17));
    return bytes;
}

std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    // Lengths past the end are clamped to the whole input.
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

TEST(GraphicsBadInput, DecodersRefuseWithAReason) {
    const auto jpeg = readFile(fixture("photos/DSCN0010.jpg"));
    const auto png = *encodePNG(*test::randomImage(64, 64, 3, false));
    ASSERT_GT(jpeg.size(), 1000u) << "fixture missing";
    ASSERT_FALSE(readFile(fixture("photos/Canon_40D.jpg")).empty()) << "fixture missing";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DecodeError expected;
    };
    // A PNG's last 12 bytes are its IEND chunk, a chunk with no data. Sides of 16000 pass the size
    // check while 16385 does not, so the 16000 cases have to fail on their missing data instead.
    const Case cases[] = {
        {"nothing", {}, DecodeError::empty},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, DecodeError::unknownFormat},
        {"jpeg SOI only", prefix(jpeg, 3), DecodeError::truncated},
        {"jpeg cut in its EXIF block", prefix(jpeg, 200), DecodeError::truncated},
        {"jpeg cut in the scan", prefix(jpeg, jpeg.size() / 2), DecodeError::truncated},
        {"jpeg without its end marker", prefix(jpeg, jpeg.size() - 2), DecodeError::truncated},
        {"jpeg zero height", jpegWithSize(100, 0), DecodeError::zeroSize},
        {"jpeg 20000 x 20000", jpegWithSize(20000, 20000), DecodeError::tooLarge},
        {"jpeg 16385 wide", jpegWithSize(16385, 10), DecodeError::tooLarge},
        {"png signature only", prefix(png, 8), DecodeError::truncated},
        {"png cut in the header", prefix(png, 20), DecodeError::truncated},
        {"png cut in the data", prefix(png, png.size() / 2), DecodeError::truncated},
        {"png without its end chunk", prefix(png, png.size() - 12), DecodeError::truncated},
        {"png zero width", pngWithSize(0, 4), DecodeError::zeroSize},
        {"png 20000 x 20000", pngWithSize(20000, 20000), DecodeError::tooLarge},
        // Sizes within the limit whose data is far too short: refused before any pixel memory.
        {"png 16000 x 16000 in a few bytes", pngWithSize(16000, 16000), DecodeError::truncated},
        {"jpeg 16000 x 16000 in 8 KB", jpegWithSize(16000, 16000), DecodeError::truncated},
        {"png 5 x 4 from 4 x 4 data", pngWithSize(5, 4), DecodeError::corrupt},
    };
    // Every case must be refused both by decodeImage, which has to name exactly the listed error,
    // and by imageWithData, which only returns null.
    for (const Case& c : cases) {
        const DecodeResult result = decodeImage(c.bytes);
        EXPECT_EQ(result.image, nullptr) << c.name;
        EXPECT_EQ(result.error, c.expected) << c.name << ": got " << describe(result.error);
        EXPECT_EQ(imageWithData(c.bytes), nullptr) << c.name;
    }
}

TEST(GraphicsBadInput, CorruptedPhotoIsRefused) {
    ASSERT_TRUE(std::filesystem::is_regular_file(fixture("photos/invalid/corrupted.jpg")))
        << "fixture missing";
    const auto result = decodeImageFile(fixture("photos/invalid/corrupted.jpg"));
    EXPECT_EQ(result.image, nullptr);
    // Either error counts as a refusal of this damaged photo.
    EXPECT_TRUE(result.error == DecodeError::corrupt || result.error == DecodeError::truncated)
        << describe(result.error);
}

TEST(GraphicsBadInput, FuzzerFindingsAreRefused) {
    // Inputs that once made a decoder reserve huge buffers for data that was not there.
    const auto folder = std::filesystem::path(QUORBEL_SOURCE_DIR) / "tests/fixtures/graphics/fuzz-crashes";
    // The folder must exist, and the count below requires at least one file, so a missing fixture
    // set cannot pass unnoticed.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const DecodeResult result = decodeImageFile(entry.path());
        EXPECT_EQ(result.image, nullptr) << entry.path().filename();
        EXPECT_NE(result.error, DecodeError::none) << entry.path().filename();
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(GraphicsBadInput, FlippedBytesNeverCrash) {
    // Damage a valid file at many places; each decode either fails with a reason or yields an image.
    const auto original = readFile(fixture("photos/Canon_40D.jpg"));
    ASSERT_FALSE(original.empty()) << "fixture missing";
    const auto png = *encodePNG(*test::asymmetricImage(40, 30));
    for (const auto* source : {&original, &png}) {
        // Every 97th byte, starting with the first, is damaged in its own copy; XOR with 0x5a
        // always changes the byte. The only rule checked is that a null image and a set error
        // always come together.
        for (std::size_t at = 0; at < source->size(); at += 97) {
            auto damaged = *source;
            damaged[at] ^= 0x5a;
            const DecodeResult result = decodeImage(damaged);
            EXPECT_EQ(result.image == nullptr, result.error != DecodeError::none) << at;
        }
    }
}

} // namespace
} // namespace quorbel::graphics
