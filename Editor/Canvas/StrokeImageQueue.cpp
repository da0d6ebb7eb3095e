/*
 * Reads stroke textures into images off the main thread and posts them in the order they were
 * queued. Each readAndPost appends an entry holding a shared future and starts a read on a global
 * queue; when the read ends, it returns to the main queue to post whatever is done at the front.
 * finish posts the rest, blocking on each read that is still running.
 */
#include "Editor/Canvas/StrokeImageQueue.h"

#include "Editor/Canvas/TextureReadback.h"
#include "Model/Hosts/StrokeImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <chrono>

namespace foundation = quorbel::foundation;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

void StrokeImageQueue::readAndPost(const std::shared_ptr<quorbel::gpu::Texture>& texture,
                                   const foundation::UUID& layerID, const char* name,
                                   std::shared_ptr<foundation::NotificationCenter> center) {
    auto read = std::make_shared<std::promise<ImagePtr>>();
    waiting_.push_back({layerID, name, std::move(center), read->get_future().share()});
    // Held weakly, so a queue freed before its read ends is not kept alive and posts nothing.
    std::weak_ptr<StrokeImageQueue> weak = weak_from_this();
    foundation::DispatchQueue::global(foundation::DispatchQoS::default_)->async([texture, read, weak] {
        read->set_value(texture ? makeOpaqueUIImage(*texture) : nullptr);
        foundation::DispatchQueue::main()->async([weak] {
            if (auto queue = weak.lock()) {
                queue->postReady(false);
            }
        });
    });
}

void StrokeImageQueue::finish() {
    postReady(true);
}

void StrokeImageQueue::postReady(bool wait) {
    while (!waiting_.empty()) {
        auto& front = waiting_.front();
        // Stops at the first unfinished read, so later reads that finish first wait behind it.
        if (!wait && front.image.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        // Taken off first: an observer of the post may end strokes or finish this queue itself.
        Waiting done = std::move(front);
        waiting_.pop_front();
        done.center->post(done.name, StrokeImage{done.layerID, done.image.get()});
    }
}
