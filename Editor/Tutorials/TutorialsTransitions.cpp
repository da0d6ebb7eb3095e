/*
 * Fixes the sheet's slide timings for the shared sheet animator and tells it which views to move.
 */
#include "Editor/Tutorials/TutorialsTransitions.h"

#include "Editor/Tutorials/TutorialsViewController.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel;

TutorialsViewControllerAnimator::TutorialsViewControllerAnimator(bool presentation)
    : SheetSlideAnimator(presentation, Timing{.reported = 0.5,
                                              .presentPanel = 0.5,
                                              .presentBackdrop = 0.25,
                                              .dismissPanel = 0.25,
                                              .dismissBackdropDelay = 0.125,
                                              .dismissBackdrop = 0.125}) {}

std::optional<ui::SheetSlideAnimator::Parts>
TutorialsViewControllerAnimator::partsOf(ui::ViewController& moving) const {
    // Any controller other than the tutorials sheet gets no parts.
    auto* sheet = dynamic_cast<TutorialsViewController*>(&moving);
    if (!sheet)
        return std::nullopt;
    // The parts are the backdrop, the sheet container and the drag thumb as an extra view moving
    // with the sheet. Each is read through the sheet's weak outlets, so each is null if the
    // sheet's view was never built.
    return Parts{sheet->blurView.lock(), sheet->container.lock(), {sheet->dragThumb.lock()}};
}
