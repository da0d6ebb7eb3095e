/*
 * Reads the structure of a movie file without decoding any media. readMovieInfo scans the
 * top-level atoms, keeps the file type brand and loads the movie atom into memory. It then parses
 * each track's header, media header, handler and sample table into per-sample offsets, sizes,
 * times and sync entries, plus movie-level key/value metadata. All parsing goes through Reader,
 * which checks bounds and reads big-endian fields, and through children, which splits a byte range
 * into atoms whose bodies are spans into the same buffer. readTimedMetadataSample later uses a
 * parsed track's offsets to read a single sample back from disk.
 */
#include "platform/media/MovieFileReader.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <span>

namespace quorbel::media {

namespace {

// Caps the movie atom that is loaded into memory at 64 MiB.
constexpr std::uint64_t kMaxMovieAtomSize = 64ULL << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A bounds-checked big-endian reader over a byte range.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    // Every read checks has() first and returns false without writing its output when the data
    // runs short.
    bool has(std::size_t n) const { return pos_ + n <= data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool skip(std::size_t n) {
        if (!has(n))
            return false;
        pos_ += n;
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (!has(1))
            return false;
        v = data_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (!has(2))
            return false;
        v = std::uint16_t(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (!has(4))
            return false;
        v = std::uint32_t(data_[pos_]) << 24 | std::uint32_t(data_[pos_ + 1]) << 16 |
            std::uint32_t(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    bool u64(std::uint64_t& v) {
        std::uint32_t hi = 0;
        std::uint32_t lo = 0;
        if (!u32(hi) || !u32(lo))
            return false;
        v = std::uint64_t(hi) << 32 | lo;
        return true;
    }
    bool text(std::size_t n, std::string& out) {
        if (!has(n))
            return false;
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return true;
    }
    // The spans returned here, and the atom bodies from children, point into the caller's buffer,
    // so they are valid only while that buffer lives.
    std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

struct Atom {
    std::uint32_t type = 0;
    std::string typeName;
    std::span<const std::uint8_t> body;
};

// Splits `data` into its child atoms; false when a size runs past the data.
bool children(std::span<const std::uint8_t> data, std::vector<Atom>& out) {
    // Each child starts with a 4-byte size and a 4-byte type. A size of 1 means a 64-bit size
    // follows, and a size of 0 means the atom runs to the end of the data. Fewer than 8 trailing
    // bytes are ignored.
    Reader r(data);
    while (r.remaining() >= 8) {
        std::uint32_t size32 = 0;
        std::uint32_t type = 0;
        r.u32(size32);
        r.u32(type);
        std::uint64_t size = size32;
        std::size_t header = 8;
        if (size32 == 1) {
            if (!r.u64(size))
                return false;
            header = 16;
        } else if (size32 == 0) {
            size = r.remaining() + 8;
        }
        // Rejects sizes smaller than their own header. Comparing size - header with the remaining
        // bytes, instead of adding, avoids overflow on huge 64-bit sizes.
        if (size < header || size - header > r.remaining())
            return false;
        Atom atom;
        atom.type = type;
        // The type code is split into its four bytes, most significant first, so find can compare
        // names such as "stsd".
        atom.typeName = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
        atom.body = r.rest().first(std::size_t(size - header));
        r.skip(std::size_t(size - header));
        out.push_back(atom);
    }
    return true;
}

const Atom* find(const std::vector<Atom>& atoms, std::string_view type) {
    for (const Atom& a : atoms) {
        if (a.typeName == type)
            return &a;
    }
    return nullptr;
}

bool parseSampleDescription(std::span<const std::uint8_t> body, MovieTrackInfo& track) {
    Reader r(body);
    std::uint32_t entries = 0;
    // Skips version and flags, then requires at least one entry; only the first sample entry is
    // parsed.
    if (!r.skip(4) || !r.u32(entries) || entries == 0)
        return false;
    std::vector<Atom> list;
    if (!children(r.rest(), list) || list.empty())
        return false;
    const Atom& entry = list.front();
    track.sampleFormat = entry.typeName;
    Reader e(entry.body);
    if (!e.skip(8)) // reserved + data reference index
        return false;
    if (entry.typeName == "avc1" || entry.typeName == "hvc1") {
        std::uint16_t w = 0;
        std::uint16_t h = 0;
        // The fixed visual fields end 78 bytes into the entry: 8 already skipped, 16 before width
        // and height, 4 for the two sizes, and 50 after. The extension atoms follow.
        if (!e.skip(16) || !e.u16(w) || !e.u16(h) || !e.skip(50))
            return false;
        track.codedWidth = w;
        track.codedHeight = h;
        std::vector<Atom> extensions;
        if (!children(e.rest(), extensions))
            return false;
        if (const Atom* clap = find(extensions, "clap")) {
            Reader c(clap->body);
            std::uint32_t wn = 0, wd = 0, hn = 0, hd = 0;
            // Keeps each clean-aperture side as the ratio of its fraction, so 1001/1 and 751/1
            // give 1001.0 and 751.0. A zero denominator or a short atom leaves cleanAperture
            // unset.
            if (c.u32(wn) && c.u32(wd) && c.u32(hn) && c.u32(hd) && wd && hd)
                track.cleanAperture = std::make_pair(double(wn) / wd, double(hn) / hd);
        }
        if (const Atom* colr = find(extensions, "colr")) {
            Reader c(colr->body);
            std::string kind;
            std::array<std::uint16_t, 3> values{};
            // The three 16-bit values follow the 4-character kind; any other kind or a short atom
            // leaves colour unset.
            if (c.text(4, kind) && (kind == "nclc" || kind == "nclx") && c.u16(values[0]) &&
                c.u16(values[1]) && c.u16(values[2]))
                track.colour = values;
        }
    } else if (entry.typeName == "mebx") {
        // Each child of keys has its local id as its type. Its keyd holds a 4-character key space
        // followed by the name, and its optional dtyp holds a type namespace and code.
        std::vector<Atom> extensions;
        if (!children(e.rest(), extensions))
            return false;
        const Atom* keys = find(extensions, "keys");
        if (!keys)
            return false;
        std::vector<Atom> keyAtoms;
        if (!children(keys->body, keyAtoms))
            return false;
        for (const Atom& keyAtom : keyAtoms) {
            std::vector<Atom> parts;
            if (!children(keyAtom.body, parts))
                return false;
            const Atom* keyd = find(parts, "keyd");
            const Atom* dtyp = find(parts, "dtyp");
            if (!keyd || keyd->body.size() < 4)
                return false;
            Reader k(keyd->body);
            std::string space;
            std::string name;
            k.text(4, space);
            k.text(k.remaining(), name);
            if (keyAtom.type != track.metadataKeys.size() + 1)
                return false; // local ids are written in order, starting at 1
            track.metadataKeys.push_back(space + "/" + name);
            std::uint32_t typeNamespace = 0;
            std::uint32_t type = 0;
            if (dtyp) {
                Reader d(dtyp->body);
                d.u32(typeNamespace);
                d.u32(type);
            }
            // A type code is kept only when its namespace is 0. Otherwise, or without a dtyp, 0 is
            // stored so that metadataKeyTypes stays parallel to metadataKeys.
            track.metadataKeyTypes.push_back(typeNamespace == 0 ? type : 0);
        }
    }
    return true;
}

// Expands the sample table into one entry per sample: times and durations from stts, sizes from
// stsz, offsets from stsc plus stco or co64, and sync entries from stss when present.
bool parseSampleTable(std::span<const std::uint8_t> body, MovieTrackInfo& track) {
    std::vector<Atom> atoms;
    if (!children(body, atoms))
        return false;
    const Atom* stsd = find(atoms, "stsd");
    const Atom* stts = find(atoms, "stts");
    const Atom* stsz = find(atoms, "stsz");
    const Atom* stsc = find(atoms, "stsc");
    const Atom* stco = find(atoms, "stco");
    const Atom* co64 = find(atoms, "co64");
    if (!stsd || !stts || !stsz || !stsc || (!stco && !co64))
        return false;
    if (!parseSampleDescription(stsd->body, track))
        return false;

    Reader t(stts->body);
    std::uint32_t runs = 0;
    // Each table is checked to hold all its declared entries before its loop, so the unchecked
    // reads inside cannot run short.
    if (!t.skip(4) || !t.u32(runs) || !t.has(std::size_t(runs) * 8))
        return false;
    std::int64_t time = 0;
    for (std::uint32_t i = 0; i < runs; ++i) {
        std::uint32_t count = 0;
        std::uint32_t delta = 0;
        t.u32(count);
        t.u32(delta);
        // Caps expansion at 2^24 (16,777,216) samples. For example, runs {3,100} and {2,50} give
        // times 0,100,200,300,350 with durations 100,100,100,50,50.
        if (track.sampleTimes.size() + count > (1u << 24))
            return false;
        for (std::uint32_t n = 0; n < count; ++n) {
            track.sampleTimes.push_back(time);
            track.sampleDurations.push_back(delta);
            time += delta;
        }
    }

    Reader z(stsz->body);
    std::uint32_t fixedSize = 0;
    std::uint32_t count = 0;
    // The sample count must match the stts total. A nonzero fixedSize gives every sample that
    // size, and no size table is read.
    if (!z.skip(4) || !z.u32(fixedSize) || !z.u32(count) || count != track.sampleTimes.size())
        return false;
    if (fixedSize == 0 && !z.has(std::size_t(count) * 4))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = fixedSize;
        if (fixedSize == 0)
            z.u32(size);
        track.sampleSizes.push_back(size);
    }

    std::vector<std::uint64_t> chunkOffsets;
    // co64 is used when both offset tables are present.
    Reader o(co64 ? co64->body : stco->body);
    std::uint32_t chunks = 0;
    if (!o.skip(4) || !o.u32(chunks) || !o.has(std::size_t(chunks) * (co64 ? 8 : 4)))
        return false;
    for (std::uint32_t i = 0; i < chunks; ++i) {
        std::uint64_t offset = 0;
        std::uint32_t offset32 = 0;
        if (co64)
            o.u64(offset);
        else
            o.u32(offset32), offset = offset32;
        chunkOffsets.push_back(offset);
    }

    // Sample-to-chunk runs give each sample's chunk; samples follow each other inside a chunk.
    Reader c(stsc->body);
    std::uint32_t entries = 0;
    if (!c.skip(4) || !c.u32(entries) || !c.has(std::size_t(entries) * 12))
        return false;
    struct Run {
        std::uint32_t firstChunk, samplesPerChunk;
    };
    std::vector<Run> table;
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t first = 0, per = 0, description = 0;
        c.u32(first);
        c.u32(per);
        c.u32(description);
        // First-chunk numbers must be nonzero and strictly increasing.
        if (first == 0 || (!table.empty() && first <= table.back().firstChunk))
            return false;
        table.push_back({first, per});
    }
    std::size_t sample = 0;
    for (std::size_t r = 0; r < table.size() && sample < count; ++r) {
        // Each run covers chunks up to the one before the next run's first chunk, and the last run
        // covers up to the final chunk. With runs {1,2},{3,1} and 4 chunks, chunks 1–2 hold two
        // samples each and chunks 3–4 one each, so offsets are chunk1, chunk1+size0, chunk2,
        // chunk2+size2, chunk3, chunk4.
        const std::uint32_t lastChunk = r + 1 < table.size() ? table[r + 1].firstChunk - 1 : chunks;
        for (std::uint32_t chunk = table[r].firstChunk; chunk <= lastChunk && sample < count; ++chunk) {
            // A chunk number beyond the offset table fails instead of indexing past it.
            if (chunk > chunkOffsets.size())
                return false;
            std::uint64_t offset = chunkOffsets[chunk - 1];
            for (std::uint32_t n = 0; n < table[r].samplesPerChunk && sample < count; ++n) {
                track.sampleOffsets.push_back(offset);
                offset += track.sampleSizes[sample++];
            }
        }
    }
    // Fails when the chunks run out before every sample has an offset.
    if (track.sampleOffsets.size() != count)
        return false;

    // stss is optional and its entries are stored as read; without it, syncSamples stays empty.
    if (const Atom* stss = find(atoms, "stss")) {
        Reader s(stss->body);
        std::uint32_t n = 0;
        if (!s.skip(4) || !s.u32(n) || !s.has(std::size_t(n) * 4))
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t index = 0;
            s.u32(index);
            track.syncSamples.push_back(index);
        }
    }
    return true;
}

// Takes the track ID and size from tkhd, the timescale, duration and handler from mdia, then
// parses the sample table under minf/stbl.
bool parseTrack(std::span<const std::uint8_t> body, MovieTrackInfo& track) {
    std::vector<Atom> atoms;
    if (!children(body, atoms))
        return false;
    const Atom* tkhd = find(atoms, "tkhd");
    const Atom* mdia = find(atoms, "mdia");
    if (!tkhd || !mdia)
        return false;
    Reader h(tkhd->body);
    std::uint8_t version = 0;
    // Version 1 headers use 64-bit creation and modification times, so 16 bytes are skipped
    // instead of 8.
    if (!h.u8(version) || !h.skip(3) || !h.skip(version == 1 ? 16 : 8) || !h.u32(track.trackID))
        return false;
    std::uint32_t w = 0;
    std::uint32_t hgt = 0;
    // Skips the reserved word, the duration (8 or 4 bytes), 8 reserved bytes, 8 bytes of layer,
    // alternate group, volume and padding, and the 36-byte matrix to reach width and height.
    if (!h.skip(4 + (version == 1 ? 8 : 4) + 8 + 8 + 36) || !h.u32(w) || !h.u32(hgt))
        return false;
    // Width and height are 16.16 fixed point, so 0x03E90000 gives 1001.0.
    track.width = w / 65536.0;
    track.height = hgt / 65536.0;

    std::vector<Atom> media;
    if (!children(mdia->body, media))
        return false;
    const Atom* mdhd = find(media, "mdhd");
    const Atom* hdlr = find(media, "hdlr");
    const Atom* minf = find(media, "minf");
    if (!mdhd || !hdlr || !minf)
        return false;
    Reader m(mdhd->body);
    if (!m.u8(version) || !m.skip(3) || !m.skip(version == 1 ? 16 : 8))
        return false;
    std::uint32_t timescale = 0;
    // A zero timescale is rejected, and so is one above INT32_MAX, which would not fit the signed
    // field.
    if (!m.u32(timescale) || timescale == 0 || timescale > INT32_MAX)
        return false;
    track.timescale = std::int32_t(timescale);
    if (version == 1) {
        std::uint64_t d = 0;
        m.u64(d);
        track.duration = std::int64_t(d);
    } else {
        std::uint32_t d = 0;
        m.u32(d);
        track.duration = d;
    }
    Reader hr(hdlr->body);
    // The handler type comes after version, flags and a 4-byte field; firstTrack matches tracks on
    // it.
    if (!hr.skip(8) || !hr.text(4, track.handlerType))
        return false;

    std::vector<Atom> info;
    if (!children(minf->body, info))
        return false;
    const Atom* stbl = find(info, "stbl");
    return stbl && parseSampleTable(stbl->body, track);
}

// moov/meta (QuickTime style, or with a version word as some writers add) → key/value pairs.
void parseMovieMetadata(std::span<const std::uint8_t> body, MovieInfo& info) {
    std::vector<Atom> atoms;
    // Tries the body as plain child atoms first. If that fails or finds no hdlr, it retries after
    // a 4-byte version word.
    if (!children(body, atoms) || !find(atoms, "hdlr")) {
        atoms.clear();
        if (body.size() < 4 || !children(body.subspan(4), atoms))
            return;
    }
    const Atom* keys = find(atoms, "keys");
    const Atom* ilst = find(atoms, "ilst");
    if (!keys || !ilst)
        return;
    Reader k(keys->body);
    std::uint32_t count = 0;
    if (!k.skip(4) || !k.u32(count))
        return;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        std::string space;
        std::string name;
        // Each key entry is a size, a 4-character space and a name of size - 8 bytes. Any bad
        // entry ends parsing before any metadata is added.
        if (!k.u32(size) || size < 8 || !k.text(4, space) || !k.text(size - 8, name))
            return;
        names.push_back(name);
    }
    std::vector<Atom> items;
    if (!children(ilst->body, items))
        return;
    for (const Atom& item : items) {
        // Item types are 1-based indices into the key list; items out of range are skipped.
        if (item.type == 0 || item.type > names.size())
            continue;
        std::vector<Atom> parts;
        if (!children(item.body, parts))
            continue;
        const Atom* data = find(parts, "data");
        if (!data)
            continue;
        Reader d(data->body);
        std::uint32_t type = 0;
        std::string value;
        // Only values with data type 1 are kept, read as text after the 4-byte type and 4-byte
        // locale. Values are stored under the name alone, so a later item with the same name
        // replaces an earlier one.
        if (d.u32(type) && d.skip(4) && type == 1 && d.text(d.remaining(), value))
            info.metadata[names[item.type - 1]] = value;
    }
}

} // namespace

// Returns the first track in file order with that handler, or nullptr; the pointer stays valid
// while tracks is unchanged.
const MovieTrackInfo* MovieInfo::firstTrack(std::string_view handlerType) const {
    for (const MovieTrackInfo& t : tracks) {
        if (t.handlerType == handlerType)
            return &t;
    }
    return nullptr;
}

// Walks the top-level atoms by seeking over their bodies and reads only ftyp's brand and moov's
// body. position adds up the declared sizes so it can be compared with the file length afterwards.
std::optional<MovieInfo> readMovieInfo(const std::filesystem::path& path, std::string* error) {
    auto failWith = [error](std::string text) -> std::optional<MovieInfo> {
        if (error)
            *error = std::move(text);
        return std::nullopt;
    };
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return failWith("The movie file could not be opened.");
    MovieInfo info;
    std::vector<std::uint8_t> moov;
    bool sawFileType = false;
    std::uint64_t position = 0;
    for (;;) {
        std::uint8_t header[16];
        if (std::fread(header, 1, 8, file.get()) != 8)
            break;
        std::uint64_t size = std::uint64_t(header[0]) << 24 | std::uint64_t(header[1]) << 16 |
                             std::uint64_t(header[2]) << 8 | header[3];
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        std::uint64_t headerSize = 8;
        if (size == 1) {
            if (std::fread(header + 8, 1, 8, file.get()) != 8)
                return failWith("The movie file is truncated.");
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | header[i];
            headerSize = 16;
        } else if (size == 0) {
            return failWith("The movie file has an atom without size.");
        }
        if (size < headerSize)
            return failWith("The movie file has a damaged atom.");
        const std::uint64_t bodySize = size - headerSize;
        // ftyp counts only when it is the first atom.
        if (type == "ftyp" && position == 0) {
            std::string brand(4, '\0');
            if (bodySize < 4 || std::fread(brand.data(), 1, 4, file.get()) != 4)
                return failWith("The movie file has a damaged file type.");
            info.majorBrand = brand;
            sawFileType = true;
            if (std::fseek(file.get(), long(bodySize - 4), SEEK_CUR) != 0)
                return failWith("The movie file is truncated.");
        } else if (type == "moov") {
            // The cap is checked before resizing, so a damaged size cannot force a huge
            // allocation.
            if (bodySize > kMaxMovieAtomSize)
                return failWith("The movie header is too large.");
            moov.resize(bodySize);
            if (std::fread(moov.data(), 1, moov.size(), file.get()) != moov.size())
                return failWith("The movie file is truncated.");
        } else if (std::fseek(file.get(), long(bodySize), SEEK_CUR) != 0) {
            return failWith("The movie file is truncated.");
        }
        // fseek past the end of a file succeeds, so a body that is too short shows up only in the
        // length check after the loop.
        position += size;
    }
    // The file must really hold every atom it declares.
    if (std::fseek(file.get(), 0, SEEK_END) != 0 || std::uint64_t(std::ftell(file.get())) != position)
        return failWith("The movie file is truncated.");
    // A file with neither a leading ftyp nor a moov is not a movie; one with ftyp but no moov has
    // no header.
    if (!sawFileType && moov.empty())
        return failWith("The file is not a QuickTime movie.");
    if (moov.empty())
        return failWith("The movie has no header.");

    std::vector<Atom> atoms;
    if (!children(moov, atoms))
        return failWith("The movie header is damaged.");
    const Atom* mvhd = find(atoms, "mvhd");
    if (!mvhd)
        return failWith("The movie header is damaged.");
    Reader m(mvhd->body);
    std::uint8_t version = 0;
    std::uint32_t timescale = 0;
    // mvhd has the same layout as mdhd up to the timescale and duration, with the same
    // version-dependent skip and range check.
    if (!m.u8(version) || !m.skip(3) || !m.skip(version == 1 ? 16 : 8) || !m.u32(timescale) ||
        timescale == 0 || timescale > INT32_MAX)
        return failWith("The movie header is damaged.");
    info.timescale = std::int32_t(timescale);
    if (version == 1) {
        std::uint64_t d = 0;
        m.u64(d);
        info.duration = std::int64_t(d);
    } else {
        std::uint32_t d = 0;
        m.u32(d);
        info.duration = d;
    }
    for (const Atom& a : atoms) {
        if (a.typeName == "trak") {
            MovieTrackInfo track;
            if (!parseTrack(a.body, track))
                return failWith("A track of the movie is damaged.");
            for (std::size_t i = 0; i < track.sampleSizes.size(); ++i) {
                // Every sample must end within the declared atoms: offset 1000 with size 50 needs
                // a position of at least 1050.
                if (track.sampleOffsets[i] + track.sampleSizes[i] > position)
                    return failWith("A track of the movie points past the end of the file.");
            }
            info.tracks.push_back(std::move(track));
        } else if (a.typeName == "meta") {
            // Metadata that cannot be parsed is skipped without failing the read.
            parseMovieMetadata(a.body, info);
        }
    }
    return info;
}

std::optional<std::vector<TimedMetadataValue>>
readTimedMetadataSample(const std::filesystem::path& path, const MovieTrackInfo& track, std::size_t index) {
    // An index past the table, or a sample over 1 MiB, returns none.
    if (index >= track.sampleSizes.size() || track.sampleSizes[index] > (1u << 20))
        return std::nullopt;
    File file(std::fopen(path.c_str(), "rb"));
    // track must come from readMovieInfo on the same file, because its offsets are used as they
    // are.
    if (!file || std::fseek(file.get(), long(track.sampleOffsets[index]), SEEK_SET) != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(track.sampleSizes[index]);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    std::vector<TimedMetadataValue> values;
    std::vector<Atom> items;
    if (!children(bytes, items))
        return std::nullopt;
    // Each atom in the sample becomes one value, with the atom's type kept as its id and its body
    // copied as the value bytes.
    for (const Atom& item : items)
        values.push_back({item.type, std::vector<std::uint8_t>(item.body.begin(), item.body.end())});
    return values;
}

} // namespace quorbel::media
