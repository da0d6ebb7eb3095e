/*
 * Runs the movie writer end to end over several sizes and frame counts, with and without a
 * live-photo identifier, and checks each written file three ways. writeMovie produces the file.
 * probeMovie gives an outside reader's view, readMovieInfo gives the atoms as written, and
 * decodeFrames with psnr compares decoded pictures against framePixels. Each case also waits for
 * the writer's weak pointer to expire, so a run must let go of the writer after its completion.
 * Odd sides exercise the even padding of the coded picture and the clean aperture that crops it
 * back.
 */
#include "MovieTestSupport.h"

#include "platform/media/H264Encoder.h"
#include "platform/media/MovieFileReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorbel::media {
namespace {

using namespace testing;

constexpr const char* kIdentifier = "0F6B9D3E-2C41-4B7A-9E55-3A1D8C7B6E20";

// One parameter set: name is both the output file name and the test name suffix, and live asks for
// a live-photo movie.
struct MovieCase {
    const char* name;
    int width;
    int height;
    int frames;
    bool live;
};

// Lets gtest print a case by its name in failure messages rather than as raw bytes.
void PrintTo(const MovieCase& c, std::ostream* os) {
    *os << c.name;
}

class MediaMovieWriter : public ::testing::TestWithParam<MovieCase> {};

TEST_P(MediaMovieWriter, WritesAPlayableH264MovieWithTheRightFramesAndMetadata) {
    const MovieCase c = GetParam();
    MovieRequest request;
    request.path = outputPath(std::string(c.name) + ".mov");
    request.width = c.width;
    request.height = c.height;
    request.frameCount = c.frames;
    if (c.live)
        request.liveIdentifier = kIdentifier;
    const MovieResult result = writeMovie(request);
    ASSERT_TRUE(result.completionCalled);
    ASSERT_EQ(result.status, AssetWriter::Status::completed)
        << (result.error ? result.error->localizedDescription : "");
    // The coded sides the encoder is expected to use; for the 97x161 cases they differ from the
    // requested size, which is why the clean aperture is checked below.
    const int codedWidth = evenCeil(c.width);
    const int codedHeight = evenCeil(c.height);

    // What an independent reader sees.
    const auto probed = probeMovie(request.path);
    ASSERT_TRUE(probed);
    // A negative stream reads the container (format) keys, and any other index reads that stream's
    // keys, so probe(key) alone means stream 0, the video.
    const auto probe = [&](const std::string& key, int stream = 0) {
        return stream < 0 ? probed->container(key) : probed->stream(std::size_t(stream), key);
    };
    EXPECT_EQ(probe("codec_name"), "h264");
    EXPECT_EQ(probe("profile"), "High");
    // nb_read_frames comes from decoding, so it counts frames actually present in the file rather
    // than a header's claim.
    EXPECT_EQ(probe("nb_read_frames"), std::to_string(c.frames));
    EXPECT_EQ(probe("has_b_frames"), "0");
    EXPECT_EQ(probe("width"), std::to_string(codedWidth));
    EXPECT_EQ(probe("height"), std::to_string(codedHeight));
    EXPECT_EQ(probe("color_space"), "bt709");
    EXPECT_EQ(probe("color_primaries"), "bt709");
    EXPECT_EQ(probe("color_transfer"), "bt709");
    EXPECT_EQ(probe("r_frame_rate"), "30/1");
    const auto duration = probe("duration", -1);
    ASSERT_TRUE(duration);
    // Container duration is in seconds, within a millisecond: 150 frames give 5.0 s and 300 frames
    // give 10.0 s.
    EXPECT_NEAR(std::stod(*duration), c.frames / 30.0, 1e-3);
    EXPECT_EQ(probe("TAG:com.apple.quicktime.content.identifier", -1),
              c.live ? std::optional<std::string>(kIdentifier) : std::nullopt);
    // A live movie carries a second stream for the timed still-image metadata.
    EXPECT_EQ(probe("nb_streams", -1), c.live ? "2" : "1");

    // The atoms as written: true size, timing, pairing metadata.
    std::string error;
    const auto info = readMovieInfo(request.path, &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->majorBrand, "qt  ");
    // At timescale 600 each 1/30 s frame lasts 20 ticks, so 150 frames give a duration of 3000.
    EXPECT_EQ(info->duration, c.frames * 20);
    EXPECT_EQ(info->timescale, 600);
    const MovieTrackInfo* video = info->firstTrack("vide");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->sampleFormat, "avc1");
    // Track width and height keep the requested, possibly odd, size, while the coded sides are
    // even.
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
    EXPECT_EQ(video->codedWidth, codedWidth);
    EXPECT_EQ(video->codedHeight, codedHeight);
    // A clean aperture is expected only when padding happened, and it must crop exactly back to
    // the requested size.
    if (c.width % 2 || c.height % 2) {
        ASSERT_TRUE(video->cleanAperture);
        EXPECT_EQ(*video->cleanAperture, std::make_pair(double(c.width), double(c.height)));
    } else {
        EXPECT_FALSE(video->cleanAperture);
    }
    // Colour indices 1, 1, 1 for primaries, transfer and matrix, the same bt709 that probe reports
    // above.
    EXPECT_EQ(video->colour, (std::array<std::uint16_t, 3>{1, 1, 1}));
    ASSERT_EQ(video->sampleTimes.size(), std::size_t(c.frames));
    for (int n = 0; n < c.frames; ++n)
        ASSERT_EQ(video->sampleTimes[n], n * 20) << "frame " << n; // n/30 s

    const MovieTrackInfo* timed = info->firstTrack("meta");
    if (!c.live) {
        EXPECT_EQ(timed, nullptr);
        EXPECT_TRUE(info->metadata.empty());
    } else {
        EXPECT_EQ(info->metadata, (std::map<std::string, std::string>{
                                      {"com.apple.quicktime.content.identifier", kIdentifier}}));
        ASSERT_NE(timed, nullptr);
        EXPECT_EQ(timed->sampleFormat, "mebx");
        EXPECT_EQ(timed->metadataKeys, std::vector<std::string>{"mdta/com.apple.quicktime.still-image-time"});
        EXPECT_EQ(timed->metadataKeyTypes, std::vector<std::uint32_t>{65}); // signed 8-bit
        ASSERT_EQ(timed->sampleTimes.size(), 1u);
        EXPECT_EQ(timed->sampleTimes[0], 0);
        EXPECT_EQ(timed->sampleDurations[0], 40); // 200/3000 s
        const auto items = readTimedMetadataSample(request.path, *timed, 0);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ((*items)[0].localKeyID, 1u);
        // The single item has local key 1, the first and only key listed above, and the one-byte
        // value 0.
        EXPECT_EQ((*items)[0].value, std::vector<std::uint8_t>{0});
    }

    // Once the run is over nothing holds the writer (its encoder and file) any more.
    for (int wait = 0; wait < 500 && !result.writer.expired(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The writer can be released after the completion has run, so the loop above polls for up to 5
    // s before this check.
    EXPECT_TRUE(result.writer.expired());

    // Decoded frames match what was appended.
    const auto frames = decodeFrames(request.path, codedWidth, codedHeight);
    ASSERT_EQ(frames.size(), std::size_t(c.frames));
    // First, middle and last frame; for 150 frames that is 0, 75 and 149.
    for (const int n : {0, c.frames / 2, c.frames - 1}) {
        const auto expected = framePixels(c.width, c.height, n);
        // Only the requested area is compared. The expected picture has rows of width·4 bytes and
        // the decoded one rows of codedWidth·4, so padding columns and rows never count.
        const double quality = psnr(expected.data(), std::size_t(c.width) * 4, frames[n].data(),
                                    std::size_t(codedWidth) * 4, c.width, c.height);
        EXPECT_GT(quality, 40.0) << "frame " << n;
    }
}

// Even and odd sides, a longer 300-frame run, live movies at both sizes, and a 541x960 picture
// with one odd side; the lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(Sizes, MediaMovieWriter,
                         ::testing::Values(MovieCase{"video_5s_96x160", 96, 160, 150, false},
                                           MovieCase{"video_10s_97x161", 97, 161, 300, false},
                                           MovieCase{"live_96x160", 96, 160, 150, true},
                                           MovieCase{"live_97x161", 97, 161, 150, true},
                                           MovieCase{"video_1s_541x960", 541, 960, 30, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorbel::media
