#include "platform/graphics/DecodeSizeObserver.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/TiffOrientation.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace quorbel::graphics {

namespace {

// libjpeg's own memory (coefficient buffers of progressive files) is capped; past it, it fails. Below
// the cap it may use 8 bytes per allowed pixel: three full-size components of 16-bit coefficients
// with room for padding.
constexpr long maxLibjpegMemory = 1l << 30;
constexpr std::uint64_t libjpegBytesPerPixel = 8;
// Crafted progressive files can carry endless scans; real ones have a few dozen at most.
constexpr int maxScans = 500;
// Every scan walks all blocks of its components, however little data it has, so the work of a decode is
// bounded by block visits: the usual scan plans visit a luma block about six times, a chroma block four.
constexpr std::uint64_t maxVisitsPerBlock = 16;
// An arithmetic coder can spend less than a bit on a whole block, so its data has no hard floor; a real
// picture needs far more than one byte per 64 blocks, and an image of empty scans that claims more is
// refused like one that is cut short.
constexpr std::uint64_t arithmeticBlocksPerByte = 64;
// From this libjpeg quality up, colour is not subsampled.
constexpr int fullChromaQuality = 90;

// Error manager whose error_exit leaves libjpeg with longjmp. Warnings about damaged data are recorded
// so damaged or cut-off files are refused rather than shown half grey.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    DecodeError warning = DecodeError::none;
    int errorCode = 0;
};

void onJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    manager->errorCode = info->err->msg_code;
    std::longjmp(manager->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace messages
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
        manager->warning = DecodeError::truncated;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        if (manager->warning == DecodeError::none)
            manager->warning = DecodeError::corrupt;
        break;
    default:
        break; // harmless: extraneous bytes before a marker, unknown JFIF revision, ...
    }
}

std::uint64_t blocksOf(const jpeg_component_info& component) {
    return static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
}

std::uint64_t allBlocksOf(const jpeg_decompress_struct& info) {
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += blocksOf(info.comp_info[i]);
    return blocks;
}

// Watches the decode as libjpeg works through it: stops at the first warning about the data (the rest
// would be decoded from filler only to be refused) and when the scans would make too much work.
struct JpegProgress {
    jpeg_progress_mgr base{};
    const JpegErrorManager* errors = nullptr;
    int countedScan = 0;
    std::uint64_t blockVisits = 0;
    std::uint64_t maxBlockVisits = 0;
};

void watchProgress(j_common_ptr info) {
    auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
    if (progress->errors->warning != DecodeError::none)
        ERREXIT(info, JERR_NOT_COMPILED); // the recorded warning becomes the answer
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number == progress->countedScan)
        return;
    progress->countedScan = decompress->input_scan_number;
    for (int i = 0; i < decompress->comps_in_scan; ++i)
        progress->blockVisits += blocksOf(*decompress->cur_comp_info[i]);
    if (progress->countedScan > maxScans || progress->blockVisits > progress->maxBlockVisits)
        ERREXIT(info, JERR_NOT_COMPILED); // any error code: the decode fails as corrupt
}

// Whether `length` bytes can hold the image the header declares. Huffman coding spends at least one code
// per block: in a sequential file a DC difference and an end of block for every block of every
// component, in a progressive one at least the luma blocks' DC codes.
bool dataCanHoldImage(const jpeg_decompress_struct& info, std::size_t length) {
    const std::uint64_t allBlocks = allBlocksOf(info);
    const std::uint64_t bits = std::uint64_t{8} * length;
    if (info.arith_code)
        return length * arithmeticBlocksPerByte >= allBlocks;
    if (info.progressive_mode)
        return bits >= blocksOf(info.comp_info[0]);
    return bits >= 2 * allBlocks;
}

struct Decompressor {
    jpeg_decompress_struct info{};
    bool created = false;
    ~Decompressor() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

DecodeError errorFromCode(int code) {
    switch (code) {
    case JERR_EMPTY_IMAGE:
        return DecodeError::zeroSize;
    case JERR_IMAGE_TOO_BIG:
        return DecodeError::tooLarge;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
        return DecodeError::truncated;
    default:
        return DecodeError::corrupt;
    }
}

int orientationFromMarkers(jpeg_saved_marker_ptr marker) {
    for (; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6)
            continue;
        if (std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        if (auto value = readTiffOrientation({marker->data + 6, marker->data_length - 6}))
            return *value;
    }
    return 1;
}

// Inverted CMYK (as Adobe writes it) to RGB: R = C·K / 255 and likewise.
void cmykRowToRgba(const std::uint8_t* cmyk, std::uint8_t* rgba, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgba[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        rgba[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        rgba[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        rgba[3] = 255;
    }
}

// The denominator (1, 2, 4 or 8) that brings a picture of this size within options.maxPixels; 0 when none
// is allowed or none is enough.
unsigned denominatorToFit(JDIMENSION width, JDIMENSION height, const DecodeOptions& options) {
    const auto pixelsAt = [&](unsigned denominator) {
        // libjpeg rounds reduced sides up.
        return std::uint64_t{(width + denominator - 1) / denominator} *
               ((height + denominator - 1) / denominator);
    };
    for (const unsigned denominator : {1u, 2u, 4u, 8u}) {
        if (pixelsAt(denominator) <= options.maxPixels)
            return denominator;
        if (!options.reduceToFit)
            break;
    }
    return 0;
}

DecodeError readJpeg(std::span<const std::uint8_t> bytes, const DecodeOptions& options,
                     Decompressor& decompressor, JpegErrorManager& errors, JpegProgress& progress,
                     std::vector<std::uint8_t>& pixels, int& width, int& height, int& orientation) {
    jpeg_decompress_struct& info = decompressor.info;
    if (setjmp(errors.jump)) {
        if (errors.warning != DecodeError::none)
            return errors.warning;
        return errorFromCode(errors.errorCode);
    }
    jpeg_create_decompress(&info);
    decompressor.created = true;
    // A picture reduced to fit may declare up to Image::maxSide on both sides; its coefficients are held
    // at the declared size.
    const std::uint64_t declarablePixels =
        options.reduceToFit ? std::uint64_t{Image::maxSide} * Image::maxSide : options.maxPixels;
    info.mem->max_memory_to_use =
        static_cast<long>(std::min<std::uint64_t>(maxLibjpegMemory, libjpegBytesPerPixel * declarablePixels));
    progress.base.progress_monitor = watchProgress;
    progress.errors = &errors;
    info.progress = &progress.base;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return DecodeError::corrupt;
    if (errors.warning != DecodeError::none)
        return errors.warning;
    if (info.image_width == 0 || info.image_height == 0)
        return DecodeError::zeroSize;
    if (info.image_width > static_cast<JDIMENSION>(Image::maxSide) ||
        info.image_height > static_cast<JDIMENSION>(Image::maxSide))
        return DecodeError::tooLarge;
    const unsigned fitDenominator = denominatorToFit(info.image_width, info.image_height, options);
    if (fitDenominator == 0)
        return DecodeError::tooManyPixels;
    orientation = orientationFromMarkers(info.marker_list);
    // Refused before the coefficients or the pixels are reserved.
    if (!dataCanHoldImage(info, bytes.size()))
        return DecodeError::truncated;
    progress.maxBlockVisits = maxVisitsPerBlock * allBlocksOf(info);

    unsigned denominator = fitDenominator;
    if (options.minimumSide > 0) {
        // libjpeg reduces while it decodes: the largest of 1/8, 1/4, 1/2 that keeps the shorter side long
        // enough.
        const JDIMENSION shorter = std::min(info.image_width, info.image_height);
        for (const unsigned candidate : {8u, 4u, 2u})
            if (shorter / candidate >= static_cast<JDIMENSION>(options.minimumSide)) {
                denominator = std::max(denominator, candidate);
                break;
            }
    }
    info.scale_num = 1;
    info.scale_denom = denominator;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    if (info.output_components != 4)
        return DecodeError::corrupt;
    reportDecodeSize(width, height);

    // The pixels are reserved at once but filled band by band, so a file whose data runs out early
    // touches only the memory of the rows it had.
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    constexpr JDIMENSION bandRows = 64;
    pixels.reserve(rowBytes * static_cast<std::size_t>(height));
    while (info.output_scanline < info.output_height) {
        if (info.output_scanline % bandRows == 0)
            pixels.resize(rowBytes *
                          std::min<std::size_t>(info.output_scanline + bandRows, info.output_height));
        JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return DecodeError::truncated;
        if (errors.warning != DecodeError::none)
            return errors.warning;
        if (cmyk)
            cmykRowToRgba(row, row, width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    return errors.warning;
}

} // namespace

DecodeResult decodeJPEG(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    if (bytes.empty())
        return {nullptr, DecodeError::empty};
    if (bytes.size() < 3 || bytes[0] != 0xff || bytes[1] != 0xd8 || bytes[2] != 0xff)
        return {nullptr, DecodeError::unknownFormat};

    Decompressor decompressor;
    JpegErrorManager errors;
    decompressor.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegMessage;
    JpegProgress progress;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, orientation = 1;
    const DecodeError error =
        readJpeg(bytes, options, decompressor, errors, progress, pixels, width, height, orientation);
    if (error != DecodeError::none)
        return {nullptr, error};
    auto image = Image::adopt(width, height, std::move(pixels), 1.0,
                              imageOrientationFromExif(orientation).value_or(ImageOrientation::up));
    if (!image)
        return {nullptr, DecodeError::corrupt};
    return {std::move(image), DecodeError::none};
}

namespace {

struct Compressor {
    jpeg_compress_struct info{};
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compressor() {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

bool writeJpeg(const Image& image, int quality, Compressor& compressor, JpegErrorManager& errors) {
    jpeg_compress_struct& info = compressor.info;
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    compressor.created = true;
    jpeg_mem_dest(&info, &compressor.buffer, &compressor.size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 4;
    // Premultiplied colour is the picture composited over black; the alpha byte is skipped.
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (quality >= fullChromaQuality) {
        // Keep colour at full resolution when the caller asks for (nearly) the best quality.
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    if (image.orientation() != ImageOrientation::up) {
        const auto exif = exifPayloadWithOrientation(exifValue(image.orientation()));
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    const auto pixels = image.pixels();
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + image.bytesPerRow() * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality) {
    if (!std::isfinite(quality))
        quality = 1.0;
    const int libjpegQuality =
        std::clamp(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), 1, 100);
    Compressor compressor;
    JpegErrorManager errors;
    compressor.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegMessage;
    if (!writeJpeg(image, libjpegQuality, compressor, errors) || compressor.buffer == nullptr)
        return std::nullopt;
    return std::vector<std::uint8_t>(compressor.buffer, compressor.buffer + compressor.size);
}

} // namespace quorbel::graphics
