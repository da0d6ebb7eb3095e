#include "ExportTestSupport.h"

#include "Editor/Canvas/AnimationLoop.h"
#include "Editor/Export/ImageGenerator.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/ExifReader.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/media/MovieFileReader.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace exporttest {
namespace {

using media::testing::decodeFrames;
using media::testing::probeMovie;
using media::testing::psnr;

double framePsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                 int height) {
    return psnr(a.data(), std::size_t(width) * 4, b.data(), std::size_t(width) * 4, width, height);
}

std::vector<nlohmann::json> analyticsEvents() {
    std::vector<nlohmann::json> events;
    std::ifstream in(services::AnalyticsService::shared().logFile());
    for (std::string line; std::getline(in, line);) {
        auto json = nlohmann::json::parse(line);
        if (json["type"] == "event")
            events.push_back(json);
    }
    return events;
}

class ExportEndToEnd : public ExportTest {
protected:
    // The scene offscreen at a frame's phases, as BGRA rows.
    std::vector<std::uint8_t> renderAt(std::int64_t frame) {
        auto generator = ImageGenerator::make(editor_->host->canvas);
        generator->frameCounter = frame;
        auto texture = generator->renderFrame(kWidth, kHeight);
        std::vector<std::uint8_t> pixels(std::size_t(kWidth * kHeight * 4));
        texture->getBytes(pixels.data(), std::size_t(kWidth) * 4,
                          gpu::Region::make2D(0, 0, std::size_t(kWidth), std::size_t(kHeight)), 0);
        return pixels;
    }
};

// The first export asks for access; granting it starts the export without a second tap. The movie in the
// library is what ffprobe calls a 5-second H.264 movie of 150 frames at 30 per second in BT.709, and it
// loops without a seam.
TEST_F(ExportEndToEnd, VideoLandsInTheLibraryAndLoopsSeamlessly) {
    ASSERT_EQ(library_->authorizationStatus(), photos::AuthorizationStatus::notDetermined);
    pressSave();
    ASSERT_TRUE(waitForExport());
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_EQ(sheet_->renderingLabelView.lock()->text(), "100%");
    const auto files = libraryFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto movie = files[0];
    EXPECT_EQ(movie.extension(), ".mov");

    const auto probe = probeMovie(movie);
    ASSERT_TRUE(probe) << "ffprobe could not read " << movie;
    EXPECT_EQ(probe->stream(0, "codec_name"), "h264");
    EXPECT_EQ(probe->stream(0, "nb_read_frames"), "150");
    EXPECT_EQ(probe->stream(0, "r_frame_rate"), "30/1");
    EXPECT_EQ(probe->stream(0, "color_primaries"), "bt709");
    EXPECT_EQ(probe->stream(0, "color_space"), "bt709");
    EXPECT_NEAR(std::stod(probe->container("duration").value_or("0")), 5.0, 1e-3);
    const auto info = media::readMovieInfo(movie);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->metadata.empty()); // a plain video carries no pairing metadata

    // Frame 150 would show the phases of frame 0: every layer's loop divides five seconds.
    for (float speed : {0.3f, 0.8f}) {
        const float phase = animationPhase(ImageGenerator::frameTime(150), speed);
        EXPECT_LT(std::min(phase, 1 - phase), 1e-6) << speed;
    }
    const int w = int(kWidth), h = int(kHeight);
    const auto render0 = renderAt(0);
    const double moved = framePsnr(render0, renderAt(6), w, h);
    EXPECT_LT(moved, 35); // the picture does move
    // And comes back to where it started: frame 150's phases are frame 0's up to float noise, which can
    // tip a nearest read of the shrunken photos to the neighbouring texel here and there.
    EXPECT_GT(framePsnr(render0, renderAt(150), w, h), moved + 10);
    const auto frames = decodeFrames(movie, w, h);
    ASSERT_EQ(frames.size(), 150u);
    // Decoded: the step from the last frame back to the first is an ordinary step, and frame 0 is the
    // editor's phase 0 (both lossy at this small size).
    EXPECT_GT(framePsnr(frames[149], frames[0], w, h), framePsnr(frames[0], frames[1], w, h) - 6);
    EXPECT_GT(framePsnr(frames[0], render0, w, h), 30);

    EXPECT_EQ(counter(ExportViewController::kSaveAttemptCountKey), 1);
    EXPECT_EQ(counter(ExportViewController::kSaveCompleteCountKey), 1);
    const auto events = analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "Export Done");
    EXPECT_EQ(events[0]["parameters"]["format"], "video");
    EXPECT_EQ(events[0]["parameters"]["size"], "(96.0, 160.0)");
    EXPECT_EQ(events[0]["parameters"]["duration"], 5.0);
}

// A live photo: the still and the movie carry the export's identifier (file names, movie metadata, JPEG
// maker note); the still shows the movie's first frame.
TEST_F(ExportEndToEnd, LivePhotoPairCarriesOneIdentifier) {
    (void)library_->requestAuthorization([](photos::AuthorizationStatus) {});
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [this] { return library_->authorizationStatus() == photos::AuthorizationStatus::authorized; }, 60.0));
    // Exported while stopped: afterwards every layer is back at phase 0, not at the export's last phases.
    editor_->host->setPlaying(false);
    chooseLivePhoto();
    pressSave();
    EXPECT_FALSE(sheet_->view()->isUserInteractionEnabled());
    // The screen stays on for as long as the sheet is rendering.
    int turnsWithTheIdleTimerOn = 0;
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            const bool rendering = !sheet_->view()->isUserInteractionEnabled();
            turnsWithTheIdleTimerOn += rendering && !ui::Application::shared().isIdleTimerDisabled();
            return !rendering;
        },
        180.0));
    EXPECT_EQ(turnsWithTheIdleTimerOn, 0);
    ASSERT_TRUE(waitForExport());
    for (const auto& id : {lowerID_, upperID_})
        EXPECT_EQ(editor_->host->layerNode(id)->animateBy, 0.0f);
    EXPECT_EQ(presentedAlert(), nullptr);
    const auto files = libraryFiles();
    ASSERT_EQ(files.size(), 2u);
    const auto still = files[0].extension() == ".jpg" ? files[0] : files[1];
    const auto movie = files[0].extension() == ".mov" ? files[0] : files[1];
    const std::string identifier = movie.stem().string();
    EXPECT_EQ(still.stem().string(), identifier);
    EXPECT_TRUE(foundation::UUID::fromString(identifier));

    const auto info = media::readMovieInfo(movie);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->metadata.at("com.apple.quicktime.content.identifier"), identifier);
    const auto* timed = info->firstTrack("meta");
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->metadataKeys, std::vector<std::string>{"mdta/com.apple.quicktime.still-image-time"});
    // One still-image-time sample, value 0, from 0 s for 1/15 s.
    ASSERT_EQ(timed->sampleTimes.size(), 1u);
    EXPECT_EQ(timed->sampleTimes[0], 0);
    ASSERT_GT(timed->timescale, 0);
    EXPECT_DOUBLE_EQ(double(timed->sampleDurations[0]) / timed->timescale, 1.0 / 15);
    const auto items = media::readTimedMetadataSample(movie, *timed, 0);
    ASSERT_TRUE(items && items->size() == 1u);
    EXPECT_EQ((*items)[0].value, std::vector<std::uint8_t>{0});
    const auto jpeg = media::testing::readFile(still);
    const auto exif = graphics::readExif(jpeg);
    ASSERT_TRUE(exif && exif->makerApple());
    EXPECT_EQ(exif->makerApple()->contentIdentifier(), identifier);

    const int w = int(kWidth), h = int(kHeight);
    const auto frames = decodeFrames(movie, w, h);
    ASSERT_EQ(frames.size(), 150u);
    auto shown = graphics::fixedOrientation(graphics::imageWithContentsOfFile(still)); // as a viewer shows it
    ASSERT_TRUE(shown);
    std::vector<std::uint8_t> stillBgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = shown->pixel(x, y);
            std::uint8_t* q = &stillBgra[(std::size_t(y) * w + x) * 4];
            q[0] = p.b, q[1] = p.g, q[2] = p.r, q[3] = 255;
        }
    // Both are lossy copies of one picture; a still left upside down would match far worse.
    const double match = framePsnr(frames[0], stillBgra, w, h);
    EXPECT_GT(match, 30);
    std::vector<std::uint8_t> flipped(stillBgra.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&stillBgra[std::size_t(h - 1 - y) * w * 4], w * 4, &flipped[std::size_t(y) * w * 4]);
    EXPECT_GT(match, framePsnr(frames[0], flipped, w, h) + 3);

    const auto events = analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["parameters"]["format"], "live photo");
}

} // namespace
} // namespace exporttest
