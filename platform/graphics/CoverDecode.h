#pragma once

#include "platform/graphics/ImageCodec.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace quorbel::graphics {

// A picture decoded for showing it filling `coverWidth` x `coverHeight` pixels (aspect fill, its
// orientation applied): reduced while it is decoded (DecodeOptions::minimumSide), then scaled down until
// it just covers them, so neither the kept picture nor the decode itself costs more than its place on
// screen asks, whatever size the file declares. Its orientation tag is kept. An empty cover decodes whole.
// The pixel size (width, height) `image` shrinks to, its aspect kept, so that its shown (oriented) picture
// just covers `coverWidth` x `coverHeight`; nothing when it is no larger than that already.
std::optional<std::pair<int, int>> sizeJustCovering(const Image& image, double coverWidth,
                                                    double coverHeight);

DecodeResult decodeImageFileToCover(const std::filesystem::path& path, int coverWidth, int coverHeight,
                                    DecodeOptions options = DecodeOptions::fitted());

} // namespace quorbel::graphics
