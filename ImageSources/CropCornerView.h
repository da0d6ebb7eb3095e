#pragma once

#include "platform/ui/View.h"

#include <memory>

// A corner marker of the crop window; its corners are rounded by 2 points on every layout pass.
class CropCornerView : public quorbel::ui::View {
public:
    static std::shared_ptr<CropCornerView> make(quorbel::ui::Rect frame) {
        return std::shared_ptr<CropCornerView>(new CropCornerView(frame));
    }
    void layoutSubviews() override;

protected:
    explicit CropCornerView(quorbel::ui::Rect frame) : View(frame) {}
};
