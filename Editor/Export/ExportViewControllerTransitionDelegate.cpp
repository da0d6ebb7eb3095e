/*
 * Builds the sheet's transition delegate from two factories that each make a new
 * ExportViewControllerAnimator, the first with true and the second with false.
 */
#include "Editor/Export/ExportViewControllerTransitionDelegate.h"

#include "Editor/Export/ExportViewControllerAnimator.h"

ExportViewControllerTransitionDelegate::ExportViewControllerTransitionDelegate()
    : AnimatorPairTransitioningDelegate(
          [] { return std::make_shared<ExportViewControllerAnimator>(true); },
          [] { return std::make_shared<ExportViewControllerAnimator>(false); }) {}
