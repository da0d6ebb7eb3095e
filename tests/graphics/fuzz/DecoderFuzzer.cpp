// libFuzzer entry: every input goes through both decoders and the signature dispatch, with the limits of
// images from outside the app (the hostile case). A decoded image must be well formed (premultiplied: no
// colour above alpha) and must encode again.
#include "platform/graphics/ImageCodec.h"

#include <cstddef>
#include <cstdint>

using namespace quorbel::graphics;

namespace {
void check(const DecodeResult& result) {
    if ((result.image == nullptr) != (result.error != DecodeError::none))
        __builtin_trap();
    if (!result.image)
        return;
    const auto pixels = result.image->pixels();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] > pixels[i + 3] || pixels[i + 1] > pixels[i + 3] || pixels[i + 2] > pixels[i + 3])
            __builtin_trap();
    }
    if (result.image->width() * result.image->height() <= 256 * 256 && !encodePNG(*result.image))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodeOptions outside = DecodeOptions::outside();
    check(decodePNG(bytes, outside));
    check(decodeJPEG(bytes, outside));
    check(decodeImage(bytes, outside));
    return 0;
}
