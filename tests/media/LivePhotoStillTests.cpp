/*
 * Checks the still half of a live photo pair. It serializes and parses the maker note that carries
 * the content identifier and reads EXIF from fixture photos. It also rewrites a JPEG's maker note
 * while keeping its other EXIF properties, and checks that damaged input is refused. Finally it
 * pairs an encoded still with a written movie, by identifier and by a matching first frame.
 */
#include "MovieTestSupport.h"

#include "platform/graphics/ExifReader.h"
#include "platform/graphics/ExifWriter.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/MovieFileReader.h"

#include <gtest/gtest.h>

namespace quorbel::graphics {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The same identifier goes into maker notes and into the movie's metadata, so the pairing test can
// compare them.
constexpr const char* kIdentifier = "5C1A7E2B-93D4-4F60-8B1E-2D7C9A4F0E31";

using media::testing::readFile;
using media::testing::writeFile;

// Counts APP1 markers (FF E1) whose payload, after the 2-byte segment length, starts with "Exif"
// and two zero bytes; the bound keeps all ten bytes read in range.
int countExifSegments(const Bytes& jpeg) {
    int count = 0;
    for (std::size_t i = 0; i + 10 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xE1 &&
            std::equal(jpeg.begin() + i + 4, jpeg.begin() + i + 10, "Exif\0"))
            ++count;
    return count;
}

// The block metadata readers expect: "Apple iOS\0", version 1, "MM", one entry (tag 17, ASCII, 37
// values at offset 32 from the block's start), no next directory, the text, padded to an even size.
TEST(MediaLivePhotoStill, MakerNoteBlockHasTheByteLayoutReadersExpect) {
    AppleMakerNote note;
    note.entries[AppleMakerNote::kContentIdentifierKey] = std::string(kIdentifier);
    const Bytes block = serializeAppleMakerNote(note);
    Bytes expected = {'A', 'p',  'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1,  'M', 'M', 0, 1,
                      0,   0x11, 0,   2,   0,   0,   0,   37,  0,   0, 0, 32, 0,   0,   0, 0};
    const std::string identifier = kIdentifier;
    expected.insert(expected.end(), identifier.begin(), identifier.end());
    // The 36-character identifier plus its terminator are the 37 values. Ending at byte 69 leaves
    // an odd size, so one pad byte follows.
    expected.resize(expected.size() + 2, 0); // terminator and pad
    EXPECT_EQ(block, expected);
    EXPECT_EQ(parseAppleMakerNote(block)->contentIdentifier(), kIdentifier);
}

// A maker note written by a phone camera reads back with offsets counted from the block's start.
TEST(MediaLivePhotoStill, ReadsTheMakerNoteOfARealPhoneJpeg) {
    const Bytes jpeg =
        readFile(std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "iphone_hdr_YES.jpg");
    ASSERT_FALSE(jpeg.empty()) << "fixture missing";
    const auto exif = readExif(jpeg);
    ASSERT_TRUE(exif);
    const auto note = exif->makerApple();
    ASSERT_TRUE(note);
    // More than three entries shows the note's directory was parsed, not just its header.
    EXPECT_GT(note->entries.size(), 3u);
}

TEST(MediaLivePhotoStill, RewritingKeepsOtherPropertiesAndReplacesTheMakerNote) {
    // Little-endian camera EXIF with GPS and a foreign maker note; and a phone JPEG with its own note.
    for (const char* name : {"DSCN0010.jpg", "iphone_hdr_YES.jpg", "Canon_40D.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes original = readFile(std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / name);
        ASSERT_FALSE(original.empty()) << "fixture missing";
        const auto before = readExif(original);
        ASSERT_TRUE(before);
        AppleMakerNote note;
        // Tag 17 is the content identifier key, as the layout test shows.
        note.entries[17] = std::string(kIdentifier);
        const auto rewritten = jpegWithMakerApple(original, note);
        ASSERT_TRUE(rewritten);
        // A second EXIF segment would mean the old one was kept beside the new one.
        EXPECT_EQ(countExifSegments(*rewritten), 1);
        const auto after = readExif(*rewritten);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->bigEndian, before->bigEndian);
        EXPECT_EQ(after->makerApple()->entries, note.entries);
        for (const auto directory :
             {ExifDirectory::ifd0, ExifDirectory::exif, ExifDirectory::gps, ExifDirectory::interop}) {
            for (const ExifEntry& entry : before->entries(directory)) {
                // The maker note is the only entry expected to change.
                if (entry.tag == exif_tag::makerNote)
                    continue;
                const ExifEntry* kept = after->find(directory, entry.tag);
                ASSERT_NE(kept, nullptr) << entry.tag;
                EXPECT_EQ(kept->value, entry.value) << entry.tag;
            }
        }
        EXPECT_TRUE(isWellFormedJpeg(*rewritten));
        const auto decoded = decodeJPEG(*rewritten);
        ASSERT_TRUE(decoded);
        // Equal widths show the image data survived the rewrite.
        EXPECT_EQ(decoded.image->width(), decodeJPEG(original).image->width());
    }
}

TEST(MediaLivePhotoStill, DamagedInputIsRefusedInsteadOfMisread) {
    Bytes goodTiff = serializeExifTiff([] {
        ExifMetadata m;
        m.setOrientation(4);
        return m;
    }());
    Bytes pastTheEnd = goodTiff;
    pastTheEnd[7] = 200; // IFD0 offset beyond the data
    Bytes hugeCount = goodTiff;
    hugeCount[8] = 0xFF; // entry count 65280
    EXPECT_EQ(readExifTiff(goodTiff)->orientation(), 4);
    EXPECT_FALSE(readExifTiff(pastTheEnd));
    EXPECT_FALSE(readExifTiff(hugeCount));
    // "XX" is neither byte-order mark, so the header is refused.
    EXPECT_FALSE(readExifTiff(Bytes{'X', 'X', 0, 42, 0, 0, 0, 8}));

    Bytes note = serializeAppleMakerNote(AppleMakerNote{{{17, std::string(kIdentifier)}}});
    // Byte 27 is the low byte of the entry's value offset, which is 32 in the layout above. At
    // 100, the 37 values would end well past the 70-byte block.
    note[27] = 100; // value offset past the block
    EXPECT_FALSE(parseAppleMakerNote(note));

    const Bytes notJpeg = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_FALSE(jpegWithMakerApple(notJpeg, {}));
    EXPECT_FALSE(readExif(notJpeg));
    const Bytes corrupted =
        readFile(std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "invalid" / "corrupted.jpg");
    ASSERT_FALSE(corrupted.empty()) << "fixture missing";
    // The damaged fixture must fail at least one of the two checks.
    EXPECT_FALSE(isWellFormedJpeg(corrupted) && decodeJPEG(corrupted));
}

// The pair as the export makes it: the still is frame 0 stored upside down and tagged "bottom-left"
// (EXIF orientation 4); it must display as the movie's first frame and carry the movie's identifier.
TEST(MediaLivePhotoStill, StillAndMoviePairByIdentifierAndShowTheSameFirstFrame) {
    const int width = 96;
    const int height = 160;
    media::testing::MovieRequest request;
    request.path = media::testing::outputPath("live_pair.mov");
    request.width = width;
    request.height = height;
    request.frameCount = 30;
    request.liveIdentifier = kIdentifier;
    // The movie has 30 frames of 96x160 and carries kIdentifier in its metadata.
    ASSERT_EQ(media::testing::writeMovie(request).status, media::AssetWriter::Status::completed);

    // Frame 0 as RGBA, rows flipped, tagged downMirrored.
    const Bytes bgra = media::testing::framePixels(width, height, 0);
    Bytes flipped(bgra.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row y of the still takes row height-1-y of the frame, and B and R swap to turn BGRA
            // into RGBA.
            const std::size_t from = (std::size_t(height - 1 - y) * width + x) * 4;
            const std::size_t to = (std::size_t(y) * width + x) * 4;
            flipped[to] = bgra[from + 2];
            flipped[to + 1] = bgra[from + 1];
            flipped[to + 2] = bgra[from];
            flipped[to + 3] = 255;
        }
    }
    // Alpha is 255, so premultiplied values equal the plain ones.
    const auto image = Image::create(width, height, flipped, 0, AlphaFormat::premultipliedLast, 1.0,
                                     ImageOrientation::downMirrored);
    // Full quality keeps the JPEG close enough to the frame for the PSNR bound below.
    const auto encoded = encodeJPEG(*image, 1.0);
    ASSERT_TRUE(encoded);
    AppleMakerNote note;
    note.entries[AppleMakerNote::kContentIdentifierKey] = std::string(kIdentifier);
    const auto still = jpegWithMakerApple(*encoded, note);
    ASSERT_TRUE(still);
    writeFile(media::testing::outputPath("live_pair.jpg"), *still);

    const auto exif = readExif(*still);
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->orientation(), 4);
    // The pixel dimensions are the stored 96x160, unaffected by the orientation.
    EXPECT_EQ(exif->integer(ExifDirectory::exif, exif_tag::pixelXDimension), std::uint32_t(width));
    EXPECT_EQ(exif->integer(ExifDirectory::exif, exif_tag::pixelYDimension), std::uint32_t(height));
    const auto movie = media::readMovieInfo(request.path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(exif->makerApple()->contentIdentifier(),
              movie->metadata.at("com.apple.quicktime.content.identifier"));

    // Displayed still (orientation applied) against the decoded first movie frame.
    const auto decoded = decodeJPEG(*still);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.image->orientation(), ImageOrientation::downMirrored);
    Bytes displayed(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // storedPixelFor maps each displayed position back to its stored pixel, undoing the
            // row flip. The channels are written as BGRA to match the decoded movie frames.
            const auto stored = storedPixelFor(ImageOrientation::downMirrored, x, y, width, height);
            const Rgba8 p = decoded.image->pixel(stored.x, stored.y);
            std::uint8_t* out = displayed.data() + (std::size_t(y) * width + x) * 4;
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
            out[3] = 255;
        }
    }
    const auto frames = media::testing::decodeFrames(request.path, width, height);
    ASSERT_FALSE(frames.empty());
    // Both buffers are tightly packed rows of width*4 bytes; 40 dB corresponds to a mean squared
    // error of about 6.5 per channel.
    EXPECT_GT(media::testing::psnr(displayed.data(), width * 4, frames[0].data(), width * 4, width, height),
              40.0);
}

} // namespace
} // namespace quorbel::graphics
