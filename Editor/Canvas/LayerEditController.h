#pragma once

#include "Editor/Canvas/LayerEditControllerDelegate.h"

#include <memory>

class RenderDisplaceImage;

// The base of the edit tools through which the canvas host's gestures change the selected layer. It holds
// the layer node it edits and the host as its delegate, both weakly. Never made alone.
class LayerEditController {
public:
    virtual ~LayerEditController() = default;

    std::shared_ptr<RenderDisplaceImage> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<RenderDisplaceImage>& target) { target_ = target; }
    std::shared_ptr<LayerEditControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LayerEditControllerDelegate>& delegate) { delegate_ = delegate; }

protected:
    LayerEditController() = default;

private:
    std::weak_ptr<RenderDisplaceImage> target_;
    std::weak_ptr<LayerEditControllerDelegate> delegate_;
};
