/*
 * Writes a QuickTime movie in one pass. `create` writes 'ftyp', a 'wide' atom and an 'mdat'
 * header. The sample writers append sample bytes straight to the file and record each sample's
 * offset, size, time, duration and sync flag in its track. `finish` builds 'moov' from those
 * records, appends it, and then seeks back to rewrite the 'mdat' size. Every byte goes through
 * writeBytes, which keeps writeOffset_ equal to the file position and refuses to write once an
 * error is recorded, so after any failure every later write returns false. Tracks are addressed by
 * the index their add call returns.
 */
#include "platform/media/QuickTimeMuxer.h"

#include "platform/media/AtomBuffer.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quorbel::media {

namespace {

// Seconds between the 1904 epoch of QuickTime headers and the 1970 epoch of time(), added to
// time() so that header dates count from 1904.
constexpr std::uint64_t kSecondsFrom1904To1970 = 2082844800ULL;
constexpr std::uint16_t kLanguageUndetermined = 0x55C4; // packed ISO 639-2 "und"

// The nine values are in row order. The first six are 16.16 fixed point and the last three are
// 2.30, so both 0x00010000 and 0x40000000 mean 1.0, which gives an untransformed picture.
void writeIdentityMatrix(AtomBuffer& b) {
    const std::uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (const std::uint32_t v : matrix)
        b.u32(v);
}

// QuickTime handler reference: component type, subtype and a counted (Pascal) name.
void writeHandler(AtomBuffer& b, std::string_view componentType, std::string_view subtype,
                  std::string_view name) {
    b.begin("hdlr");
    b.versionFlags(0, 0);
    b.fourcc(componentType);
    b.fourcc(subtype);
    b.u32(0); // manufacturer
    b.u32(0); // flags
    b.u32(0); // flags mask
    // The length byte is truncated to 8 bits, so the count matches the text only for names shorter
    // than 256 bytes.
    b.u8(std::uint8_t(name.size()));
    b.text(name);
    b.end();
}

void writeDataInformation(AtomBuffer& b) {
    b.begin("dinf");
    b.begin("dref");
    b.versionFlags(0, 0);
    // One data reference entry, which each sample description refers to as index 1.
    b.u32(1);
    b.begin("alis"); // flag 1: the data is in this file
    b.versionFlags(0, 1);
    b.end();
    b.end();
    b.end();
}

// 16.16 fixed point: for example, 1920 becomes 0x07800000.
std::uint32_t fixed16(int value) {
    return std::uint32_t(value) << 16;
}

} // namespace

// The last video sample adds 0 until finish sets its duration. The empty gap samples of metadata
// tracks are included.
std::int64_t QuickTimeMuxer::Track::duration() const {
    std::int64_t total = 0;
    for (const Sample& s : samples)
        total += s.duration;
    return total;
}

QuickTimeMuxer::QuickTimeMuxer(std::FILE* file, std::filesystem::path path)
    : file_(file), path_(std::move(path)) {}

QuickTimeMuxer::~QuickTimeMuxer() {
    // The file is closed here only when finish has not already closed it and cleared file_.
    if (file_)
        std::fclose(file_);
}

std::unique_ptr<QuickTimeMuxer> QuickTimeMuxer::create(const std::filesystem::path& path,
                                                       std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error =
                "The file \"" + path.filename().string() + "\" could not be created: " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<QuickTimeMuxer> muxer(new QuickTimeMuxer(file, path));
    // setvbuf must precede the first I/O on the stream, and it does here. The 1 MiB buffer batches
    // the many small sample writes.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);

    AtomBuffer head;
    head.begin("ftyp");
    head.fourcc("qt  ");
    // Minor version 0, followed by 'qt  ' as the single compatible brand.
    head.u32(0);
    head.fourcc("qt  ");
    head.end();
    // 'wide' reserves room to turn 'mdat' into a 64-bit atom should the samples pass 4 GiB.
    head.begin("wide");
    head.end();
    // head is the first data written to the file, so its size so far ('ftyp' plus 'wide') is the
    // file offset of the 'mdat' header.
    muxer->mdatStart_ = head.size();
    head.begin("mdat");
    head.end();
    // This also advances writeOffset_ past the headers, so the first sample's recorded offset is
    // exactly where its bytes land.
    if (!muxer->writeBytes(head.bytes())) {
        if (error)
            *error = muxer->error_;
        return nullptr;
    }
    return muxer;
}

bool QuickTimeMuxer::fail(std::string message) {
    // Only the first message is kept, so error() reports the cause even after later calls fail as
    // well.
    if (error_.empty())
        error_ = std::move(message);
    return false;
}

bool QuickTimeMuxer::writeBytes(std::span<const std::uint8_t> data) {
    if (!error_.empty())
        return false;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        return fail(std::string("The movie file could not be written: ") + std::strerror(errno));
    // Sample offsets and the 'mdat' size are both derived from this running position.
    writeOffset_ += data.size();
    return true;
}

int QuickTimeMuxer::addVideoTrack(VideoTrackFormat format) {
    Track track;
    track.isVideo = true;
    track.video = std::move(format);
    tracks_.push_back(std::move(track));
    return int(tracks_.size()) - 1;
}

int QuickTimeMuxer::addMetadataTrack(std::vector<MetadataTrackKey> keys) {
    Track track;
    track.isVideo = false;
    track.keys = std::move(keys);
    tracks_.push_back(std::move(track));
    return int(tracks_.size()) - 1;
}

bool QuickTimeMuxer::writeVideoSample(int track, std::span<const std::uint8_t> data, std::int64_t time,
                                      bool isSync) {
    Track& t = tracks_.at(std::size_t(track));
    // Times must strictly increase so that every earlier frame gets a positive duration. The check
    // runs before any byte is written, so a rejected frame leaves the file unchanged.
    if (!t.samples.empty() && time <= t.samples.back().time)
        return fail("Video frames must have increasing presentation times.");
    const std::uint64_t offset = writeOffset_;
    if (!writeBytes(data))
        return false;
    // A frame's duration is known only when the next frame arrives. For example, frames at 0, 20
    // and 40 give the first two frames 20 each, and the last frame stays 0 until finish.
    if (!t.samples.empty())
        t.samples.back().duration = time - t.samples.back().time;
    t.samples.push_back(Sample{offset, std::uint32_t(data.size()), time, 0, isSync});
    return true;
}

bool QuickTimeMuxer::writeMetadataSample(int track, std::span<const std::uint8_t> data, std::int64_t time,
                                         std::int64_t duration) {
    Track& t = tracks_.at(std::size_t(track));
    const std::int64_t previousEnd =
        t.samples.empty() ? 0 : t.samples.back().time + t.samples.back().duration;
    // Example: if the previous group ends at 600 and the next starts at 900, an empty sample from
    // 600 lasting 300 is pushed first, so the track timeline has no hole. A start before 600 is
    // rejected.
    if (time < previousEnd || duration <= 0)
        return fail("Timed metadata groups must not overlap and must last.");
    if (time > previousEnd)
        t.samples.push_back(Sample{writeOffset_, 0, previousEnd, time - previousEnd, true});
    const std::uint64_t offset = writeOffset_;
    if (!writeBytes(data))
        return false;
    t.samples.push_back(Sample{offset, std::uint32_t(data.size()), time, duration, true});
    return true;
}

bool QuickTimeMuxer::finish(const std::vector<MovieMetadataEntry>& metadata,
                            std::optional<std::int64_t> endTime, std::int64_t defaultFrameDuration) {
    if (finished_)
        return fail("The movie was already finished.");
    // finished_ is set before the error check, so a second call fails even when the first call
    // failed.
    finished_ = true;
    if (!error_.empty())
        return false;
    for (Track& t : tracks_) {
        if (!t.isVideo || t.samples.empty())
            continue;
        // Example: a last frame at 1180 with endTime 1200 lasts 20. Without an endTime after that
        // frame, it copies the previous frame's duration, or uses defaultFrameDuration when it is
        // the only frame.
        Sample& last = t.samples.back();
        if (endTime && *endTime > last.time)
            last.duration = *endTime - last.time;
        else if (t.samples.size() > 1)
            last.duration = t.samples[t.samples.size() - 2].duration;
        else
            last.duration = defaultFrameDuration;
    }

    // Patch the 'mdat' size now that all samples are in.
    const std::uint64_t mdatSize = writeOffset_ - mdatStart_;
    // mdatSize, taken just above, counts the 8-byte 'mdat' header plus every sample byte. It is
    // computed before 'moov' is appended, so 'moov' stays outside 'mdat'.
    AtomBuffer header;
    std::uint64_t patchAt = mdatStart_;
    if (mdatSize <= 0xFFFFFFFFULL) {
        header.u32(std::uint32_t(mdatSize));
        header.fourcc("mdat");
    } else {
        // The 16-byte 64-bit header starts 8 bytes earlier, over 'wide', and ends where the 8-byte
        // header ended, so recorded sample offsets stay valid. Its size grows by those 8 bytes.
        patchAt = mdatStart_ - 8; // over 'wide'
        header.u32(1);
        header.fourcc("mdat");
        header.u64(mdatSize + 8);
    }
    const std::vector<std::uint8_t> moov = movieAtom(metadata);
    if (!writeBytes(moov))
        return false;
    // Flushing first pushes the buffered tail to the file; the header is then overwritten in place
    // at patchAt.
    if (std::fflush(file_) != 0 || std::fseek(file_, long(patchAt), SEEK_SET) != 0 ||
        std::fwrite(header.bytes().data(), 1, header.size(), file_) != header.size())
        return fail(std::string("The movie file could not be written: ") + std::strerror(errno));
    // Buffered data can fail to reach the file only at close, so the result is checked. file_ is
    // cleared regardless, so the destructor never closes the file twice.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0)
        return fail(std::string("The movie file could not be written: ") + std::strerror(errno));
    return true;
}

std::vector<std::uint8_t> QuickTimeMuxer::movieAtom(const std::vector<MovieMetadataEntry>& metadata) const {
    // Seconds since 1904, truncated to the 32 bits that version-0 headers hold.
    const auto now = std::uint32_t(std::uint64_t(std::time(nullptr)) + kSecondsFrom1904To1970);
    std::int64_t movieDuration = 0;
    for (const Track& t : tracks_)
        movieDuration = std::max(movieDuration, t.duration());
    // writeOffset_ is now the end of 'mdat'. When any offset could pass 32 bits, every track
    // switches to 'co64'.
    bool needs64BitOffsets = writeOffset_ > 0xFFFFFFFFULL;

    AtomBuffer b;
    b.begin("moov");

    b.begin("mvhd");
    b.versionFlags(0, 0);
    b.u32(now);
    b.u32(now);
    b.u32(kTimescale);
    b.u32(std::uint32_t(movieDuration));
    b.u32(0x00010000); // rate 1.0
    b.u16(0x0100);     // volume 1.0
    b.zeros(10);
    writeIdentityMatrix(b);
    b.zeros(24); // preview, poster, selection and current times
    // Next free track ID, since the tracks below take IDs 1 to tracks_.size().
    b.u32(std::uint32_t(tracks_.size() + 1));
    b.end();

    for (std::size_t index = 0; index < tracks_.size(); ++index) {
        const Track& t = tracks_[index];
        const std::int64_t duration = t.duration();
        b.begin("trak");

        b.begin("tkhd");
        b.versionFlags(0, 0x3); // enabled, in movie
        b.u32(now);
        b.u32(now);
        b.u32(std::uint32_t(index + 1));
        b.u32(0);
        b.u32(std::uint32_t(duration));
        b.zeros(8);
        b.u16(0); // layer
        b.u16(0); // alternate group
        b.u16(0); // volume
        b.u16(0);
        writeIdentityMatrix(b);
        // The true picture size in 16.16 fixed point; metadata tracks declare no size.
        b.u32(t.isVideo ? fixed16(t.video.width) : 0);
        b.u32(t.isVideo ? fixed16(t.video.height) : 0);
        b.end();

        b.begin("mdia");
        b.begin("mdhd");
        b.versionFlags(0, 0);
        b.u32(now);
        b.u32(now);
        b.u32(kTimescale);
        b.u32(std::uint32_t(duration));
        b.u16(kLanguageUndetermined);
        b.u16(0); // quality
        b.end();
        // The 'vide' or 'meta' subtype tells readers how to interpret the track's samples.
        writeHandler(b, "mhlr", t.isVideo ? "vide" : "meta", t.isVideo ? "VideoHandler" : "MetadataHandler");

        b.begin("minf");
        if (t.isVideo) {
            b.begin("vmhd");
            b.versionFlags(0, 1);
            b.u16(0x40); // graphics mode: dither copy
            b.u16(0x8000);
            b.u16(0x8000);
            b.u16(0x8000);
            b.end();
        } else {
            b.begin("gmhd");
            b.begin("gmin");
            b.versionFlags(0, 0);
            b.u16(0x40);
            b.u16(0x8000);
            b.u16(0x8000);
            b.u16(0x8000);
            b.u16(0); // balance
            b.u16(0);
            b.end();
            b.end();
        }
        // The 'alis' data handler pairs with the 'alis' self-reference in 'dinf'.
        writeHandler(b, "dhlr", "alis", "DataHandler");
        writeDataInformation(b);

        b.begin("stbl");
        b.begin("stsd");
        b.versionFlags(0, 0);
        b.u32(1);
        if (t.isVideo) {
            const VideoTrackFormat& v = t.video;
            b.begin("avc1");
            b.zeros(6);
            b.u16(1); // data reference index
            b.u16(0); // version
            b.u16(0); // revision
            b.u32(0); // vendor
            b.u32(0); // temporal quality
            b.u32(0); // spatial quality
            // The sample description carries the coded size while the track header carries the
            // true size; 'clap' below reconciles the two when they differ.
            b.u16(std::uint16_t(v.codedWidth));
            b.u16(std::uint16_t(v.codedHeight));
            b.u32(0x00480000); // 72 dpi
            b.u32(0x00480000);
            b.u32(0);
            b.u16(1); // frames per sample
            const std::string_view compressor = "H.264";
            b.u8(std::uint8_t(compressor.size()));
            b.text(compressor);
            // The compressor name field is 32 bytes in all: one length byte, then text padded with
            // zeros to 31 bytes.
            b.zeros(31 - compressor.size());
            b.u16(24); // depth
            b.i16(-1); // no colour table
            b.begin("avcC");
            b.raw(v.avcDecoderConfiguration);
            b.end();
            b.begin("colr"); // BT.709 primaries, transfer and matrix
            b.fourcc("nclc");
            b.u16(1);
            b.u16(1);
            b.u16(1);
            b.end();
            b.begin("pasp");
            b.u32(1);
            b.u32(1);
            b.end();
            // Example: a true width of 1080 over a coded width of 1088 writes width 1080/1 and
            // horizontal offset (1080 - 1088)/2 = -4.
            if (v.width != v.codedWidth || v.height != v.codedHeight) {
                // The clean aperture keeps the top-left true-size area of the padded picture: its centre
                // moves by -(padding / 2) on each axis.
                b.begin("clap");
                b.u32(std::uint32_t(v.width));
                b.u32(1);
                b.u32(std::uint32_t(v.height));
                b.u32(1);
                b.i32(v.width - v.codedWidth);
                b.u32(2);
                b.i32(v.height - v.codedHeight);
                b.u32(2);
                b.end();
            }
            b.end();
        } else {
            b.begin("mebx");
            b.zeros(6);
            b.u16(1);
            b.begin("keys");
            for (std::size_t k = 0; k < t.keys.size(); ++k) {
                const MetadataTrackKey& key = t.keys[k];
                // Each key atom's type is the key's 1-based local id, by which timed-metadata
                // samples name the key.
                b.beginWithType(std::uint32_t(k + 1));
                b.begin("keyd");
                b.fourcc(key.keySpace);
                b.text(key.key);
                b.end();
                b.begin("dtyp");
                b.u32(0); // well-known type namespace
                b.u32(std::uint32_t(key.dataType));
                b.end();
                b.end();
            }
            b.end();
            b.end();
        }
        b.end(); // stsd

        // Sample timing, run-length coded.
        b.begin("stts");
        b.versionFlags(0, 0);
        // Consecutive equal durations merge into one run: 20, 20, 20, 25 becomes (3, 20) and (1,
        // 25). Each duration is truncated to 32 bits.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
        for (const Sample& s : t.samples) {
            if (!runs.empty() && runs.back().second == std::uint32_t(s.duration))
                ++runs.back().first;
            else
                runs.emplace_back(1, std::uint32_t(s.duration));
        }
        b.u32(std::uint32_t(runs.size()));
        for (const auto& [count, delta] : runs) {
            b.u32(count);
            b.u32(delta);
        }
        b.end();

        std::vector<std::uint32_t> syncSamples;
        for (std::size_t i = 0; i < t.samples.size(); ++i) {
            if (t.samples[i].isSync)
                syncSamples.push_back(std::uint32_t(i + 1));
        }
        // 'stss' is omitted when every video sample is a sync sample, which readers take to mean
        // all are sync. Metadata tracks never get one.
        if (t.isVideo && syncSamples.size() != t.samples.size()) {
            b.begin("stss");
            b.versionFlags(0, 0);
            b.u32(std::uint32_t(syncSamples.size()));
            for (const std::uint32_t n : syncSamples)
                b.u32(n);
            b.end();
        }

        // One sample per chunk: samples of the two tracks interleave in 'mdat'.
        b.begin("stsc");
        b.versionFlags(0, 0);
        // One entry (from chunk 1, one sample per chunk, description 1); an empty track has no
        // entries.
        b.u32(t.samples.empty() ? 0 : 1);
        if (!t.samples.empty()) {
            b.u32(1);
            b.u32(1);
            b.u32(1);
        }
        b.end();

        b.begin("stsz");
        b.versionFlags(0, 0);
        // A uniform size of 0 means the sizes are listed per sample. Empty gap samples list 0.
        b.u32(0);
        b.u32(std::uint32_t(t.samples.size()));
        for (const Sample& s : t.samples)
            b.u32(s.size);
        b.end();

        // With one sample per chunk, the chunk offsets are simply the sample offsets, in order.
        b.begin(needs64BitOffsets ? "co64" : "stco");
        b.versionFlags(0, 0);
        b.u32(std::uint32_t(t.samples.size()));
        for (const Sample& s : t.samples) {
            if (needs64BitOffsets)
                b.u64(s.offset);
            else
                b.u32(std::uint32_t(s.offset));
        }
        b.end();

        b.end(); // stbl
        b.end(); // minf
        b.end(); // mdia
        b.end(); // trak
    }

    if (!metadata.empty()) {
        // QuickTime-style movie metadata: 'meta' holds atoms directly (no version and flags).
        b.begin("meta");
        b.begin("hdlr");
        b.versionFlags(0, 0);
        b.u32(0);
        // The 'mdta' handler type says the keys that follow are 'mdta' keys.
        b.fourcc("mdta");
        b.zeros(12);
        b.u8(0); // empty name
        b.end();
        b.begin("keys");
        b.versionFlags(0, 0);
        b.u32(std::uint32_t(metadata.size()));
        for (const MovieMetadataEntry& entry : metadata) {
            // Each key entry is a 4-byte size, the 4-byte namespace and the key text, giving 8 +
            // key length.
            b.u32(std::uint32_t(8 + entry.key.size()));
            b.fourcc("mdta");
            b.text(entry.key);
        }
        b.end();
        b.begin("ilst");
        for (std::size_t i = 0; i < metadata.size(); ++i) {
            // Item size: the 8-byte item header plus the 'data' atom's 8-byte header, 4-byte type
            // and 4-byte locale, then the value.
            b.u32(std::uint32_t(8 + 16 + metadata[i].value.size()));
            b.u32(std::uint32_t(i + 1)); // the key's 1-based index is the item's type
            b.begin("data");
            b.u32(std::uint32_t(metadata[i].dataType));
            b.u32(0); // locale
            b.raw(metadata[i].value);
            b.end();
        }
        b.end();
        b.end();
    }

    b.end(); // moov
    return b.bytes();
}

std::size_t QuickTimeMuxer::sampleCount() const {
    // Empty gap samples of metadata tracks are counted too.
    std::size_t count = 0;
    for (const auto& track : tracks_)
        count += track.samples.size();
    return count;
}

std::size_t QuickTimeMuxer::videoSampleCount() const {
    std::size_t count = 0;
    for (const auto& track : tracks_)
        if (track.isVideo)
            count += track.samples.size();
    return count;
}

} // namespace quorbel::media
