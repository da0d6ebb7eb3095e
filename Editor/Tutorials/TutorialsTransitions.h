#pragma once

#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/SheetSlideAnimator.h"

// Slides the sheet up (0.5 s) with its backdrop fading in (0.25 s), or down (0.25 s) with the backdrop
// fading out (0.125 s after 0.125 s). The drag thumb moves with the sheet.
class TutorialsViewControllerAnimator : public quorbel::ui::SheetSlideAnimator {
public:
    static std::shared_ptr<TutorialsViewControllerAnimator> make(bool isPresentation) {
        return std::shared_ptr<TutorialsViewControllerAnimator>(
            new TutorialsViewControllerAnimator(isPresentation));
    }

protected:
    std::optional<Parts> partsOf(quorbel::ui::ViewController& moving) const override;

private:
    explicit TutorialsViewControllerAnimator(bool presentation);
};

class TutorialsViewControllerTransitionDelegate : public quorbel::ui::AnimatorPairTransitioningDelegate {
public:
    TutorialsViewControllerTransitionDelegate()
        : AnimatorPairTransitioningDelegate([] { return TutorialsViewControllerAnimator::make(true); },
                                            [] { return TutorialsViewControllerAnimator::make(false); }) {}
};
