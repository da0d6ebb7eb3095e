#pragma once

#include <cstdint>
#include <span>

namespace quorbel::graphics {

// colour := round(colour · alpha / 255) for every RGBA pixel of the span.
void premultiplyInPlace(std::span<std::uint8_t> rgba);

} // namespace quorbel::graphics
