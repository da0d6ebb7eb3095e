#include "platform/graphics/DecodeSizeObserver.h"

#include <memory>
#include <mutex>

namespace quorbel::graphics {

namespace {

std::mutex observerMutex;
// Shared so a report already running keeps its copy while another thread replaces it.
std::shared_ptr<const DecodeSizeObserver> currentObserver;

} // namespace

void setDecodeSizeObserver(DecodeSizeObserver observer) {
    std::lock_guard lock(observerMutex);
    currentObserver = observer ? std::make_shared<const DecodeSizeObserver>(std::move(observer)) : nullptr;
}

void reportDecodeSize(int width, int height) {
    std::shared_ptr<const DecodeSizeObserver> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = currentObserver;
    }
    if (observer)
        (*observer)(width, height);
}

} // namespace quorbel::graphics
