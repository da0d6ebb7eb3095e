#pragma once

#include "platform/ui/BezierPath.h"
#include "platform/ui/View.h"

// The blending picker's panel: masked to an outline with small rounded top corners and a lower end curved
// across its whole width, which wraps the circle of the Blending button.
class BlendingView : public quorbel::ui::View {
public:
    static std::shared_ptr<BlendingView> make() { return std::shared_ptr<BlendingView>(new BlendingView()); }

    // The outline for a panel of width w and height h.
    static quorbel::ui::BezierPath outline(double w, double h);

    void layoutSubviews() override;

protected:
    BlendingView() = default;
};
