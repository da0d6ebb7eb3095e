#pragma once

#include "platform/foundation/UUID.h"

#include <memory>
#include <vector>

namespace quorbel::gpu {
class Texture;
}

class BrushStrokeGenerator;
class RenderDisplaceImage;

// Ended brush strokes waiting for their last stamps to reach the texture that is read back into the stored
// mask or displacement map. A generator merges the stamps queued since the previous frame, and copies the
// merged result into its base, only in the next frame's render walk; reading before that would lose the
// stroke's last stamps in the stored image. So a stroke is ready once that walk has encoded and committed its
// end (the generator has left its end-of-stroke state): the texture's read-back then waits for that GPU work.
class StrokeReadback {
public:
    enum class Kind { mask, displace };

    struct Ready {
        Kind kind;
        // The layer that was painted.
        quorbel::foundation::UUID layerID;
        // Held strongly until the read-back is done; nil when there is nothing to read.
        std::shared_ptr<quorbel::gpu::Texture> texture;
    };

    // The stroke has ended: the generator is told to end it now, or, while its stroke texture still waits
    // to be cleared (stamps queued before the stroke's first frame stay queued until after the clear), at
    // the first frame after the clear.
    void strokeEnded(const std::shared_ptr<BrushStrokeGenerator>& generator,
                     const std::shared_ptr<RenderDisplaceImage>& node,
                     const quorbel::foundation::UUID& layerID, Kind kind);
    // Before a frame's update walk.
    void frameWillRender();
    // The strokes whose end has been committed to the GPU, in the order they ended; they are forgotten here.
    std::vector<Ready> takeReady();
    // Every waiting stroke, after its generator has rendered the stroke's end itself (for when no further
    // frame will come, such as a paused canvas before the editor closes). Main thread, outside a frame.
    std::vector<Ready> finishNow();

    bool isEmpty() const { return pending_.empty(); }

private:
    struct Pending {
        std::shared_ptr<BrushStrokeGenerator> generator;
        std::weak_ptr<RenderDisplaceImage> node;
        quorbel::foundation::UUID layerID;
        Kind kind;
        bool endRequested = false;
    };

    static bool clearIsPending(const BrushStrokeGenerator& generator);
    static bool isDrawnByItsNode(const Pending& pending);

    std::vector<Pending> pending_;
};
