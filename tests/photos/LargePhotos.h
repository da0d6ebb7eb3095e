#pragma once

// Camera-sized JPEG files for tests and benchmarks, written a row at a time so that making one costs no
// more memory than a row of it.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorbel::photos::testing {

// A `width` x `height` JPEG at `path` whose stored pixels are blue with a red block over their top-left
// quarter (x < width / 4, y < height / 4), tagged with `exifOrientation` (1: no tag). `grain` adds noise of
// up to that many levels to every pixel, so the file is as large and as slow to decode as a camera's. False
// when it could not be written.
bool writeMarkedJpeg(const std::filesystem::path& path, int width, int height, int exifOrientation = 1,
                     int quality = 50, int grain = 0);

// A small JPEG whose frame header is then made to declare `width` x `height`: what a file from outside
// claiming that size looks like up to its picture data.
std::vector<std::uint8_t> jpegDeclaring(int width, int height);

} // namespace quorbel::photos::testing
