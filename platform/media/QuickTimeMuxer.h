#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorbel::media {

// Well-known data types of QuickTime metadata (the 'dtyp' / 'data' type codes).
enum class MetadataWellKnownType : std::uint32_t {
    utf8 = 1,
    float32 = 23,
    float64 = 24,
    int8 = 65,
    int16 = 66,
    int32 = 67,
    int64 = 74,
    uint8 = 75,
    uint16 = 76,
    uint32 = 77,
    uint64 = 78,
};

struct VideoTrackFormat {
    int width = 0; // the picture's true size, declared by the track header and the clean aperture
    int height = 0;
    int codedWidth = 0; // the encoded (even) size
    int codedHeight = 0;
    std::vector<std::uint8_t> avcDecoderConfiguration;
};

// One key of a timed-metadata track's 'mebx' sample description. Its local id is its 1-based position.
struct MetadataTrackKey {
    std::string keySpace; // "mdta"
    std::string key;      // e.g. "com.apple.quicktime.still-image-time"
    MetadataWellKnownType dataType = MetadataWellKnownType::int8;
};

// A movie-level metadata item (moov/meta with an 'mdta' handler, 'keys' and 'ilst').
struct MovieMetadataEntry {
    std::string key;
    MetadataWellKnownType dataType = MetadataWellKnownType::utf8;
    std::vector<std::uint8_t> value;
};

// Writes a QuickTime movie: 'ftyp', then the sample data into 'mdat' as it comes, then 'moov' with the
// sample tables at `finish`. All times are in units of 1/kTimescale s (movie and media timescale alike).
// Every failure is sticky and described by `error()`.
class QuickTimeMuxer {
public:
    static constexpr std::int32_t kTimescale = 600;

    static std::unique_ptr<QuickTimeMuxer> create(const std::filesystem::path& path, std::string* error);
    ~QuickTimeMuxer();
    QuickTimeMuxer(const QuickTimeMuxer&) = delete;
    QuickTimeMuxer& operator=(const QuickTimeMuxer&) = delete;

    int addVideoTrack(VideoTrackFormat format);
    int addMetadataTrack(std::vector<MetadataTrackKey> keys);

    // Video samples: a sample lasts until the next one; the last one until `finish`'s end time.
    bool writeVideoSample(int track, std::span<const std::uint8_t> data, std::int64_t time, bool isSync);
    // Timed-metadata samples carry their own duration; gaps between them are filled with empty samples.
    bool writeMetadataSample(int track, std::span<const std::uint8_t> data, std::int64_t time,
                             std::int64_t duration);

    // Writes 'moov'. `endTime`, when given, ends the last video sample; otherwise it lasts as long as the
    // one before it (one frame at the expected rate for a single sample).
    bool finish(const std::vector<MovieMetadataEntry>& metadata, std::optional<std::int64_t> endTime,
                std::int64_t defaultFrameDuration);

    const std::string& error() const { return error_; }
    // Samples written so far, in every track or in the video tracks only.
    std::size_t sampleCount() const;
    std::size_t videoSampleCount() const;

private:
    struct Sample {
        std::uint64_t offset;
        std::uint32_t size;
        std::int64_t time;
        std::int64_t duration;
        bool isSync;
    };
    struct Track {
        bool isVideo = true;
        VideoTrackFormat video;
        std::vector<MetadataTrackKey> keys;
        std::vector<Sample> samples;
        std::int64_t duration() const;
    };

    QuickTimeMuxer(std::FILE* file, std::filesystem::path path);
    bool writeBytes(std::span<const std::uint8_t> data);
    bool fail(std::string message);
    std::vector<std::uint8_t> movieAtom(const std::vector<MovieMetadataEntry>& metadata) const;

    std::FILE* file_;
    std::filesystem::path path_;
    std::uint64_t mdatStart_ = 0;
    std::uint64_t writeOffset_ = 0;
    std::vector<Track> tracks_;
    std::string error_;
    bool finished_ = false;
};

} // namespace quorbel::media
