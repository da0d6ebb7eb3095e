#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::media {

// What a QuickTime movie declares, read from its atoms: enough to check a movie before accepting it
// (a video track, its size and timing, the pairing metadata of a live photo) and to inspect it in tests.
struct MovieTrackInfo {
    std::uint32_t trackID = 0;
    std::string handlerType;  // "vide", "meta", ...
    std::string sampleFormat; // "avc1", "mebx", ...
    double width = 0;         // the track header's size
    double height = 0;
    int codedWidth = 0; // the sample description's size
    int codedHeight = 0;
    std::optional<std::pair<double, double>> cleanAperture; // width, height
    std::optional<std::array<std::uint16_t, 3>> colour;     // primaries, transfer, matrix
    std::int32_t timescale = 0;
    std::int64_t duration = 0;
    std::vector<std::int64_t> sampleTimes; // decode times in `timescale` units
    std::vector<std::int64_t> sampleDurations;
    std::vector<std::uint32_t> sampleSizes;
    std::vector<std::uint64_t> sampleOffsets;
    std::vector<std::uint32_t> syncSamples; // 1-based; empty when every sample is a sync sample
    std::vector<std::string> metadataKeys;  // "keySpace/key" of a 'mebx' description, by local id - 1
    std::vector<std::uint32_t> metadataKeyTypes;
};

struct MovieInfo {
    std::string majorBrand;
    std::int32_t timescale = 0;
    std::int64_t duration = 0;
    std::vector<MovieTrackInfo> tracks;
    std::map<std::string, std::string> metadata; // movie-level 'mdta' items with UTF-8 values

    const MovieTrackInfo* firstTrack(std::string_view handlerType) const;
    double durationSeconds() const { return timescale > 0 ? double(duration) / timescale : 0.0; }
};

// None (with `error`) when the file is not a readable QuickTime movie. Every size and offset is checked
// against the data it claims.
std::optional<MovieInfo> readMovieInfo(const std::filesystem::path& path, std::string* error = nullptr);

// One item of a timed-metadata ('mebx') sample: the local key id and the raw value.
struct TimedMetadataValue {
    std::uint32_t localKeyID = 0;
    std::vector<std::uint8_t> value;
};

// The items of sample `index` of `track` (read from `path`).
std::optional<std::vector<TimedMetadataValue>>
readTimedMetadataSample(const std::filesystem::path& path, const MovieTrackInfo& track, std::size_t index);

} // namespace quorbel::media
