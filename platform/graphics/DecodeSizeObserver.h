#pragma once

#include <functional>

namespace quorbel::graphics {

// What a decode costs while it runs, not only what it returns: the decoders tell the observer the width
// and height of the pixels they are about to reserve (after any reduction while decoding), on the thread
// that decodes. Previews and photos are watched this way by tests and benchmarks. One observer for the
// process; an empty one removes it.
using DecodeSizeObserver = std::function<void(int width, int height)>;
void setDecodeSizeObserver(DecodeSizeObserver observer);

// Called by the decoders.
void reportDecodeSize(int width, int height);

} // namespace quorbel::graphics
