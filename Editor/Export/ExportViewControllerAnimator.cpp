/*
 * Configures the generic sheet-slide transition with the export sheet's timings, and tells it
 * which views of an ExportViewController move. The panel moves together with its thumb and bottom
 * strip, while the blur view fades.
 */
#include "Editor/Export/ExportViewControllerAnimator.h"

#include "Editor/Export/ExportViewController.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel::ui;

// On dismissal the panel moves for 0.25 s. The blur waits 0.125 s and fades for 0.125 s, so both
// end at 0.25 s, while the transition still reports 0.4 s.
ExportViewControllerAnimator::ExportViewControllerAnimator(bool isPresentation)
    : SheetSlideAnimator(isPresentation, Timing{.reported = kDuration,
                                                .presentPanel = kDuration,
                                                .presentBackdrop = kPresentBlurDuration,
                                                .dismissPanel = kDismissPanelDuration,
                                                .dismissBackdropDelay = kDismissBlurDelay,
                                                .dismissBackdrop = kDismissBlurDuration,
                                                .offscreenMargin = kOffscreenMargin}) {}

std::optional<SheetSlideAnimator::Parts> ExportViewControllerAnimator::partsOf(ViewController& moving) const {
    // Any controller other than the export sheet yields no parts.
    auto* sheet = dynamic_cast<ExportViewController*>(&moving);
    if (!sheet)
        return std::nullopt;
    // The parts are the fading backdrop, the moving panel, and the views that move with it: thumb
    // and bottom strip.
    return Parts{
        sheet->blurView.lock(), sheet->container.lock(), {sheet->dragThumb.lock(), sheet->bottomView.lock()}};
}
