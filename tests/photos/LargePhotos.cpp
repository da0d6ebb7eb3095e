/*
 * Writes test JPEGs through libjpeg one scanline at a time: blue with a red block in the top-left
 * quarter, with optional seeded noise and an optional EXIF orientation marker. jpegDeclaring
 * reuses that writer for a 16 x 16 file, reads the file back, deletes it and patches the baseline
 * frame header so the bytes claim another size.
 */
#include "LargePhotos.h"

#include "platform/graphics/TiffOrientation.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace quorbel::photos::testing {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Owns a libjpeg compressor. The error manager has to be set before jpeg_create_compress, and the
// destructor frees the compressor on every return path.
struct Compression {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    Compression() {
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
    }
    ~Compression() { jpeg_destroy_compress(&info); }
};

} // namespace

bool writeMarkedJpeg(const std::filesystem::path& path, int width, int height, int exifOrientation,
                     int quality, int grain) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file || width <= 0 || height <= 0)
        return false;
    Compression compression;
    auto& info = compression.info;
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Written after jpeg_start_compress and before any scanline, as libjpeg requires. Orientation
    // 1 is the untagged default, so no APP1 segment is added for it.
    if (exifOrientation != 1) {
        const auto exif = graphics::exifPayloadWithOrientation(exifOrientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<JSAMPLE> row(3 * static_cast<std::size_t>(width));
    // With a fixed seed, the same arguments give the same pixels on every run.
    std::uint32_t noise = 12345;
    const auto grainy = [&](int level) {
        if (grain <= 0)
            return static_cast<JSAMPLE>(level);
        // Steps a linear congruential generator. The top 8 bits modulo grain add 0 to grain - 1,
        // so with grain 8 a level of 200 becomes 200 to 207.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<JSAMPLE>(level +
                                    static_cast<int>((noise >> 24) % static_cast<std::uint32_t>(grain)));
    };
    while (info.next_scanline < info.image_height) {
        // In a 100-row image, rows 0 to 24 are marked, and columns below width / 4 in those rows
        // are red.
        const bool markedRow = info.next_scanline < static_cast<JDIMENSION>(height / 4);
        for (int x = 0; x < width; ++x) {
            const bool red = markedRow && x < width / 4;
            row[3 * x] = grainy(red ? 200 : 20);
            row[3 * x + 1] = grainy(30);
            row[3 * x + 2] = grainy(red ? 20 : 200);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return std::fflush(file.get()) == 0;
}

std::vector<std::uint8_t> jpegDeclaring(int width, int height) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorbel-declaring-" + std::to_string(::getpid()) + "-" + std::to_string(width) + "x" +
                       std::to_string(height) + ".jpg");
    // Only the header is changed, so the picture data still describes 16 x 16. The process id and
    // the size in the name keep parallel runs apart.
    if (!writeMarkedJpeg(path, 16, 16))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    // The baseline frame header: FF C0, length, precision, then height and width.
    for (std::size_t at = 2; at + 9 <= bytes.size(); ++at)
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
            // Offsets from the marker: +2 and +3 hold the length, +4 the precision, then height
            // and width big-endian, so a width of 5000 (0x1388) becomes 0x13, 0x88. A file without
            // FF C0 comes back unchanged.
            bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[at + 6] = static_cast<std::uint8_t>(height);
            bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return bytes;
}

} // namespace quorbel::photos::testing
