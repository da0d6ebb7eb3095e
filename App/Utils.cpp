#include "App/Utils.h"

#include "platform/foundation/MemoryFootprint.h"

std::optional<std::uint64_t> Utils::usedMemory() {
    return quorbel::foundation::physicalMemoryFootprint();
}
