#pragma once

#include "platform/foundation/UUID.h"

#include <deque>
#include <future>
#include <memory>

namespace quorbel::foundation {
class NotificationCenter;
}
namespace quorbel::gpu {
class Texture;
}
namespace quorbel::graphics {
class Image;
}

// The images of ended strokes on their way to the project: each texture is read on a global queue and its
// image posted (as a StrokeImage) on the main queue, in the order the strokes ended, a later stroke never
// overtaking an earlier one. finish() waits for the reads still running and posts everything at once, so
// nothing arrives after the editor has judged and saved its edits. Main thread, but for the reads.
class StrokeImageQueue : public std::enable_shared_from_this<StrokeImageQueue> {
public:
    static std::shared_ptr<StrokeImageQueue> make() {
        return std::shared_ptr<StrokeImageQueue>(new StrokeImageQueue());
    }

    // Starts the read of `texture` (none posts no image) for the stroke on `layerID`, to be posted as
    // `name` on `center`.
    void readAndPost(const std::shared_ptr<quorbel::gpu::Texture>& texture,
                     const quorbel::foundation::UUID& layerID, const char* name,
                     std::shared_ptr<quorbel::foundation::NotificationCenter> center);
    // Waits for every read and posts every image not yet posted, before it returns.
    void finish();

    bool isEmpty() const { return waiting_.empty(); }

private:
    StrokeImageQueue() = default;

    struct Waiting {
        quorbel::foundation::UUID layerID;
        const char* name;
        std::shared_ptr<quorbel::foundation::NotificationCenter> center;
        std::shared_future<std::shared_ptr<const quorbel::graphics::Image>> image;
    };

    // Posts the images at the front whose reads are done (all of them, waiting, with `wait`).
    void postReady(bool wait);

    std::deque<Waiting> waiting_;
};
