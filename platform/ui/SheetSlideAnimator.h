#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Presentation.h"

namespace quorbel::ui {

// A bottom sheet's custom transition, both ways. Presenting: the sheet's view goes into the container at
// its final frame, its panel starts just below the screen and slides up while the backdrop fades in.
// Dismissing: the panel slides back down while the backdrop fades out after a delay. Each direction
// completes the transition when the panel's animation ends. "Below the screen" is a translation by the
// panel's frame height plus `offscreenMargin`; the views that follow the panel always carry its transform.
class SheetSlideAnimator : public ViewControllerAnimatedTransitioning {
public:
    // In seconds, except the margin (points).
    struct Timing {
        double reported;             // what transitionDuration answers, in both directions
        double presentPanel;         // the slide up; the presentation completes with it
        double presentBackdrop;      // the fade in, started with the slide
        double dismissPanel;         // the slide down; the dismissal completes with it
        double dismissBackdropDelay; // the fade out waits this long after the slide starts
        double dismissBackdrop;      // the fade out
        double offscreenMargin = 50;
    };

    // The sheet's views that move; a missing one is left alone.
    struct Parts {
        std::shared_ptr<View> backdrop;
        std::shared_ptr<View> panel;
        std::vector<std::shared_ptr<View>> followers;
    };

    const bool isPresentation;

    double transitionDuration(ViewControllerContextTransitioning*) override { return timing_.reported; }
    void animateTransition(ViewControllerContextTransitioning& context) override;

protected:
    SheetSlideAnimator(bool isPresentation, const Timing& timing)
        : isPresentation(isPresentation), timing_(timing) {}

    // The parts of `moving` (the presented controller when presenting, the dismissed one when dismissing)
    // when it is this animator's sheet; nullopt for any other controller, whose transition then completes
    // at once without animation.
    virtual std::optional<Parts> partsOf(ViewController& moving) const = 0;

private:
    void present(ViewControllerContextTransitioning& context, const std::shared_ptr<ViewController>& sheet,
                 const Parts& parts);
    void dismiss(ViewControllerContextTransitioning& context, const Parts& parts);

    Timing timing_;
};

} // namespace quorbel::ui
