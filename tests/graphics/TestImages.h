#pragma once

#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::graphics::test {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::filesystem::path fixture(const std::string& relative); // below the shared fixtures folder
std::filesystem::path outputFile(const std::string& name);  // below the test output folder, graphics/

// An opaque picture with no symmetry: a colour gradient with a marker in the top-left corner.
std::shared_ptr<const Image> asymmetricImage(int width, int height);
// Random premultiplied pixels (colour <= alpha), reproducible from the seed.
std::shared_ptr<const Image> randomImage(int width, int height, unsigned seed, bool opaque);
// Pixels given row by row as 0xRRGGBBAA.
std::shared_ptr<const Image> imageFromWords(int width, int height, const std::vector<std::uint32_t>& rgba);
std::vector<std::uint32_t> wordsOf(const Image& image);

// Mean absolute difference per channel, and peak signal-to-noise ratio in dB (infinite when equal).
double meanAbsoluteDifference(const Image& a, const Image& b);
double psnr(const Image& a, const Image& b);

// Saves a PNG for a person to look at; returns its path.
std::filesystem::path saveSnapshot(const Image& image, const std::string& name);

} // namespace quorbel::graphics::test
