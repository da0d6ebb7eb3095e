#pragma once

#include "platform/ui/Presentation.h"

// The export sheet's custom presentation and animated dismissal: a new ExportViewControllerAnimator for
// each direction; no interactive transitions.
class ExportViewControllerTransitionDelegate : public quorbel::ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<quorbel::ui::ViewController>& presented,
                                    const std::shared_ptr<quorbel::ui::ViewController>& presenting,
                                    const std::shared_ptr<quorbel::ui::ViewController>& source) override;
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<quorbel::ui::ViewController>& dismissed) override;
};
