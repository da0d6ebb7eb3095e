#include "platform/graphics/DecodeSizeObserver.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/graphics/Premultiply.h"
#include "platform/graphics/TiffOrientation.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace quorbel::graphics {

namespace {

constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t maxDeflateRatio = 1032;
// Above this ratio of decoded pixel bytes to file bytes, the image data is inflated once without being
// kept, to learn whether it holds every row, before the pixels are reserved.
constexpr std::size_t measureInflateAboveRatio = 32;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The Orientation of the first eXIf chunk, walking the chunk list with every length checked; 1 when
// there is none.
int readExifOrientation(std::span<const std::uint8_t> bytes) {
    std::size_t at = sizeof pngSignature;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        if (std::memcmp(bytes.data() + at + 4, "eXIf", 4) == 0)
            return readTiffOrientation(bytes.subspan(at + 8, length)).value_or(1);
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return 1;
}

// The length of the filtered rows (one filter byte per row) of an image of this size and bits per pixel,
// with or without Adam7 interlacing.
std::uint64_t filteredLength(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                             bool interlaced) {
    auto rows = [&](std::uint64_t w, std::uint64_t h) {
        return w && h ? (1 + (w * bitsPerPixel + 7) / 8) * h : 0;
    };
    if (!interlaced)
        return rows(width, height);
    struct Pass {
        unsigned x0, dx, y0, dy;
    };
    static constexpr Pass passes[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                      {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const Pass& p : passes) {
        const std::uint64_t w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const std::uint64_t h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        total += rows(w, h);
    }
    return total;
}

// How many bytes the IDAT chunks inflate to, counting no further than `enough`; the output is thrown away.
std::uint64_t inflatedImageDataLength(std::span<const std::uint8_t> bytes, std::uint64_t enough) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    std::uint8_t scratch[1 << 15];
    std::uint64_t produced = 0;
    bool ended = false;
    std::size_t at = 8; // after the signature
    while (!ended && produced < enough && bytes.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            stream.next_in = const_cast<Bytef*>(bytes.data() + at + 8);
            stream.avail_in = length;
            while (!ended && produced < enough) {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                const int result = inflate(&stream, Z_NO_FLUSH);
                const std::size_t made = sizeof scratch - stream.avail_out;
                produced += made;
                ended = result != Z_OK && result != Z_BUF_ERROR; // the stream's end, or damage
                if (stream.avail_in == 0 && made < sizeof scratch)
                    break; // this chunk is used up
            }
        } else if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    inflateEnd(&stream);
    return produced;
}

// libpng reports errors by calling back; we leave its frames with longjmp, so the decoding state lives
// in this plain struct and every C++ object that must survive a jump is created before setjmp.
struct PngReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
    bool ranOut = false;
    std::jmp_buf jump;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->position) {
        state->ranOut = true;
        png_error(png, "unexpected end of data");
    }
    std::memcpy(out, state->bytes.data() + state->position, length);
    state->position += length;
}

void onPngError(png_structp png, png_const_charp) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::longjmp(state->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Owns the libpng read structures.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// The whole factor a picture of this size is reduced by when decoded for `minimumSide` (1: not at all).
png_uint_32 reductionFactor(png_uint_32 width, png_uint_32 height, int minimumSide) {
    if (minimumSide <= 0)
        return 1;
    return std::max<png_uint_32>(1, std::min(width, height) / static_cast<png_uint_32>(minimumSide));
}

// The whole factor that brings a picture of this size within options.maxPixels (1: already within); 0 when
// reducing is not allowed and the picture is above it.
png_uint_32 factorToFit(png_uint_32 width, png_uint_32 height, const DecodeOptions& options) {
    for (png_uint_32 factor = 1; factor <= std::max(width, height); ++factor) {
        const std::uint64_t pixels =
            std::uint64_t{(width + factor - 1) / factor} * ((height + factor - 1) / factor);
        if (pixels <= options.maxPixels)
            return factor;
        if (!options.reduceToFit)
            break;
    }
    return 0;
}

// Buffers of a reduced read; they live outside the frame libpng may jump out of.
struct PngReduction {
    std::vector<std::uint8_t> row;
    std::vector<std::uint64_t> sums;
};

// Reads the rows one at a time, averaging each block of factor × factor premultiplied pixels into one, so
// only one full-width row is ever held. Fills `pixels` with the reduced, premultiplied image.
void readReducedRows(png_structp png, png_uint_32 width, png_uint_32 height, png_uint_32 factor,
                     PngReduction& reduction, std::vector<std::uint8_t>& pixels) {
    const png_uint_32 reducedWidth = (width + factor - 1) / factor;
    const png_uint_32 reducedHeight = (height + factor - 1) / factor;
    reduction.row.resize(4 * static_cast<std::size_t>(width));
    reduction.sums.assign(4 * static_cast<std::size_t>(reducedWidth), 0);
    pixels.resize(4 * static_cast<std::size_t>(reducedWidth) * reducedHeight);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reduction.row.data(), nullptr);
        premultiplyInPlace(reduction.row);
        const std::uint8_t* in = reduction.row.data();
        for (png_uint_32 x = 0, column = 0; x < width; ++column) {
            std::uint64_t* sum = &reduction.sums[4 * static_cast<std::size_t>(column)];
            for (const png_uint_32 end = std::min(width, x + factor); x < end; ++x, in += 4)
                for (int c = 0; c < 4; ++c)
                    sum[c] += in[c];
        }
        if ((y + 1) % factor != 0 && y + 1 != height)
            continue;
        const std::uint64_t rowsInBlock = y % factor + 1;
        std::uint8_t* out = pixels.data() + 4 * static_cast<std::size_t>(reducedWidth) * (y / factor);
        for (png_uint_32 column = 0; column < reducedWidth; ++column, out += 4) {
            const std::uint64_t count = rowsInBlock * std::min(factor, width - column * factor);
            std::uint64_t* sum = &reduction.sums[4 * static_cast<std::size_t>(column)];
            for (int c = 0; c < 4; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
                sum[c] = 0;
            }
        }
    }
}

// Runs the libpng calls; returns the error, filling pixels/size/orientation on success. `premultiplied`
// tells whether the pixels already are.
DecodeError readPng(PngReadState& state, PngReader& reader, const DecodeOptions& options,
                    PngReduction& reduction, std::vector<std::uint8_t>& pixels, std::vector<png_bytep>& rows,
                    png_uint_32& width, png_uint_32& height, int& orientation, bool& premultiplied) {
    if (setjmp(state.jump))
        return state.ranOut ? DecodeError::truncated : DecodeError::corrupt;
    png_structp png = reader.png;
    png_infop info = reader.info;
    png_set_read_fn(png, &state, readFromMemory);
    // Sides are checked against our own limit below; this only keeps libpng from refusing first.
    png_set_user_limits(png, 1u << 20, 1u << 20);
    // Chunks whose claimed length libpng would reserve before reading are skipped unread: none of
    // them affects the pixels, and a forged length must not cost memory. EXIF is read from the bytes
    // directly (readExifOrientation).
    static constexpr png_byte ignoredChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignoredChunks, 8);
    png_read_info(png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0)
        return DecodeError::zeroSize;
    if (width > static_cast<png_uint_32>(Image::maxSide) || height > static_cast<png_uint_32>(Image::maxSide))
        return DecodeError::tooLarge;
    // Deflate shrinks at most about 1032:1, so data this short cannot hold the rows it declares. Data
    // that could hold them but expands far more than pictures do is measured by inflating it once. Both
    // refuse before the pixels are reserved.
    const unsigned bitsPerPixel = png_get_channels(png, info) * static_cast<unsigned>(bitDepth);
    const std::uint64_t needed = filteredLength(width, height, bitsPerPixel, interlace != PNG_INTERLACE_NONE);
    if (state.bytes.size() * maxDeflateRatio < needed)
        return DecodeError::truncated;
    const std::uint64_t decodedBytes = 4 * static_cast<std::uint64_t>(width) * height;
    if (decodedBytes > measureInflateAboveRatio * state.bytes.size() &&
        inflatedImageDataLength(state.bytes, needed) < needed)
        return DecodeError::truncated;

    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != 4 * static_cast<std::size_t>(width))
        return DecodeError::corrupt;

    const png_uint_32 fitFactor = factorToFit(width, height, options);
    if (const png_uint_32 factor = std::max(fitFactor, reductionFactor(width, height, options.minimumSide));
        factor > 1) {
        if (interlace != PNG_INTERLACE_NONE) {
            if (fitFactor > 1 || static_cast<std::uint64_t>(width) * height > reducedInterlacedMaxPixels)
                return DecodeError::tooManyPixels;
        } else {
            reportDecodeSize(static_cast<int>((width + factor - 1) / factor),
                             static_cast<int>((height + factor - 1) / factor));
            readReducedRows(png, width, height, factor, reduction, pixels);
            png_read_end(png, info);
            width = (width + factor - 1) / factor;
            height = (height + factor - 1) / factor;
            orientation = readExifOrientation(state.bytes);
            premultiplied = true;
            return DecodeError::none;
        }
    }

    reportDecodeSize(static_cast<int>(width), static_cast<int>(height));
    pixels.resize(4 * static_cast<std::size_t>(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + 4 * static_cast<std::size_t>(width) * y;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    orientation = readExifOrientation(state.bytes);
    return DecodeError::none;
}

} // namespace

DecodeResult decodePNG(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    if (bytes.empty())
        return {nullptr, DecodeError::empty};
    if (bytes.size() < sizeof pngSignature ||
        std::memcmp(bytes.data(), pngSignature, sizeof pngSignature) != 0)
        return {nullptr, DecodeError::unknownFormat};
    // Read the header's size ourselves so zero and oversized images get their own answer.
    if (bytes.size() < 24)
        return {nullptr, DecodeError::truncated};
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return {nullptr, DecodeError::corrupt};
    const std::uint32_t headerWidth = bigEndian32(bytes.data() + 16);
    const std::uint32_t headerHeight = bigEndian32(bytes.data() + 20);
    if (headerWidth == 0 || headerHeight == 0)
        return {nullptr, DecodeError::zeroSize};
    if (headerWidth > static_cast<std::uint32_t>(Image::maxSide) ||
        headerHeight > static_cast<std::uint32_t>(Image::maxSide))
        return {nullptr, DecodeError::tooLarge};
    if (factorToFit(headerWidth, headerHeight, options) == 0)
        return {nullptr, DecodeError::tooManyPixels};

    PngReadState state;
    state.bytes = bytes;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (!reader.png)
        return {nullptr, DecodeError::corrupt};
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        return {nullptr, DecodeError::corrupt};

    PngReduction reduction;
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    int orientation = 1;
    bool premultiplied = false;
    const DecodeError error =
        readPng(state, reader, options, reduction, pixels, rows, width, height, orientation, premultiplied);
    if (error != DecodeError::none)
        return {nullptr, error};

    if (!premultiplied)
        premultiplyInPlace(pixels);
    auto image = Image::adopt(static_cast<int>(width), static_cast<int>(height), std::move(pixels), 1.0,
                              imageOrientationFromExif(orientation).value_or(ImageOrientation::up));
    if (!image)
        return {nullptr, DecodeError::corrupt};
    return {std::move(image), DecodeError::none};
}

namespace {

struct PngWriteState {
    std::vector<std::uint8_t>* out = nullptr;
    std::jmp_buf jump;
};

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void flushNothing(png_structp) {}

void onPngWriteError(png_structp png, png_const_charp) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::longjmp(state->jump, 1);
}

int libpngFilter(PngEncodeOptions::Filter filter) {
    switch (filter) {
    case PngEncodeOptions::Filter::automatic:
        return PNG_ALL_FILTERS;
    case PngEncodeOptions::Filter::none:
        return PNG_FILTER_NONE;
    case PngEncodeOptions::Filter::sub:
        return PNG_FILTER_SUB;
    case PngEncodeOptions::Filter::up:
        return PNG_FILTER_UP;
    case PngEncodeOptions::Filter::average:
        return PNG_FILTER_AVG;
    case PngEncodeOptions::Filter::paeth:
        return PNG_FILTER_PAETH;
    }
    return PNG_ALL_FILTERS;
}

bool writePng(PngWriteState& state, PngWriter& writer, const PngEncodeOptions& options, int width, int height,
              bool opaque, std::vector<png_bytep>& rows) {
    if (setjmp(state.jump))
        return false;
    png_structp png = writer.png;
    png_infop info = writer.info;
    png_set_write_fn(png, &state, writeToMemory, flushNothing);
    png_set_compression_level(png, std::clamp(options.compressionLevel, 0, 9));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, libpngFilter(options.filter));
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drop the fourth byte of every pixel
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image, const PngEncodeOptions& options) {
    std::shared_ptr<const Image> upright;
    const Image* source = &image;
    if (image.orientation() != ImageOrientation::up) {
        upright = fixedOrientation(image.withOrientation(image.orientation()));
        if (!upright)
            return std::nullopt;
        source = upright.get();
    }
    const bool opaque = source->isOpaque();
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows(static_cast<std::size_t>(source->height()));
    if (opaque) {
        // Alpha is 255 everywhere, so premultiplied and straight colour agree: write in place.
        for (int y = 0; y < source->height(); ++y)
            rows[y] = const_cast<png_bytep>(source->pixels().data() + source->bytesPerRow() * y);
    } else {
        pixels = source->straightAlphaPixels();
        for (int y = 0; y < source->height(); ++y)
            rows[y] = pixels.data() + source->bytesPerRow() * y;
    }

    std::vector<std::uint8_t> out;
    out.reserve(source->bytesPerRow() * source->height() / 4 + 1024);
    PngWriteState state;
    state.out = &out;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngWriteError, onPngWarning);
    if (!writer.png)
        return std::nullopt;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info)
        return std::nullopt;
    if (!writePng(state, writer, options, source->width(), source->height(), opaque, rows))
        return std::nullopt;
    return out;
}

} // namespace quorbel::graphics
