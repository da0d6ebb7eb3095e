#pragma once

#include <memory>
#include <optional>

#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/SheetSlideAnimator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui::testing {

// A bottom sheet on the 200 × 300 test window: a backdrop over everything, a 100 pt panel at the bottom
// and a handle above it that moves with the panel.
class TestSheet : public ViewController {
public:
    void viewDidLoad() override {
        backdrop = std::make_shared<View>(Rect{0, 0, 200, 300});
        panel = std::make_shared<View>(Rect{0, 200, 200, 100});
        handle = std::make_shared<View>(Rect{90, 190, 20, 5});
        for (const auto& v : {backdrop, panel, handle})
            view()->addSubview(v);
    }
    std::shared_ptr<View> backdrop, panel, handle;
};

// Timings chosen so that no two phases end together.
constexpr SheetSlideAnimator::Timing kTiming{.reported = 0.6,
                                             .presentPanel = 0.4,
                                             .presentBackdrop = 0.2,
                                             .dismissPanel = 0.3,
                                             .dismissBackdropDelay = 0.1,
                                             .dismissBackdrop = 0.1,
                                             .offscreenMargin = 20};
constexpr double kBelowScreen = 100 + 20; // the panel's height and the margin

class TestSheetAnimator : public SheetSlideAnimator {
public:
    explicit TestSheetAnimator(bool isPresentation) : SheetSlideAnimator(isPresentation, kTiming) {}

protected:
    std::optional<Parts> partsOf(ViewController& moving) const override {
        auto* sheet = dynamic_cast<TestSheet*>(&moving);
        if (!sheet)
            return std::nullopt;
        return Parts{sheet->backdrop, sheet->panel, {sheet->handle}};
    }
};

inline std::shared_ptr<AnimatorPairTransitioningDelegate> makeSheetTransitions() {
    return std::make_shared<AnimatorPairTransitioningDelegate>(
        [] { return std::make_shared<TestSheetAnimator>(true); },
        [] { return std::make_shared<TestSheetAnimator>(false); });
}

} // namespace quorbel::ui::testing
