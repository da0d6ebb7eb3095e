#pragma once

#include "platform/media/AssetWriter.h"
#include "platform/media/PixelBuffer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::media::testing {

// Whole-file reads and writes in binary mode; a missing file reads as empty.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Folder for files a person may want to open after the run: build/test-output/media/<name>.
std::filesystem::path outputPath(const std::string& name);

// A smooth, moving BGRA test picture (gradients and a soft disc), different for every frame index.
void fillFrame(PixelBuffer& buffer, int frameIndex);
std::vector<std::uint8_t> framePixels(int width, int height, int frameIndex); // tightly packed BGRA

struct MovieRequest {
    std::filesystem::path path;
    int width = 96;
    int height = 160;
    int frameCount = 150;
    int fps = 30;
    std::optional<std::string> liveIdentifier; // a live-photo movie with this content identifier
};

struct MovieResult {
    AssetWriter::Status status = AssetWriter::Status::unknown;
    std::optional<MediaError> error;
    bool completionCalled = false;
    std::weak_ptr<AssetWriter> writer; // to check that nothing keeps the writer alive after the run
};

// Writes a movie the way the export does: the writer on the calling thread, frames appended from a
// serial "mediaInputQueue" as the input asks for them, finish after the last frame.
MovieResult writeMovie(const MovieRequest& request);

// Standard output of a shell command (stderr discarded); none when it exits non-zero.
std::optional<std::string> run(const std::string& command);
// What ffprobe reports (frames counted by decoding): key/value pairs per stream and for the container.
struct ProbeResult {
    std::vector<std::map<std::string, std::string>> streams;
    std::map<std::string, std::string> format;
    std::optional<std::string> stream(std::size_t index, const std::string& key) const;
    std::optional<std::string> container(const std::string& key) const;
};
std::optional<ProbeResult> probeMovie(const std::filesystem::path& movie);

// Decodes every frame of the movie to BGRA at its coded size (BT.709 limited-range input).
std::vector<std::vector<std::uint8_t>> decodeFrames(const std::filesystem::path& movie, int codedWidth,
                                                    int codedHeight);

// PSNR in dB over the colour channels of the top-left width × height area of two BGRA pictures.
double psnr(const std::uint8_t* a, std::size_t aStride, const std::uint8_t* b, std::size_t bStride, int width,
            int height);

} // namespace quorbel::media::testing
