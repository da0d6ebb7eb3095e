#pragma once

#include "platform/ui/AnimatorPairTransitioningDelegate.h"

// The export sheet's custom presentation and animated dismissal: a new ExportViewControllerAnimator for
// each direction; no interactive transitions.
class ExportViewControllerTransitionDelegate : public quorbel::ui::AnimatorPairTransitioningDelegate {
public:
    ExportViewControllerTransitionDelegate();
};
