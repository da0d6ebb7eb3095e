#pragma once

#include "platform/ui/SheetSlideAnimator.h"

// Slides the export sheet's panel (with its handle and bottom strip) up from below the screen while the
// blur behind it fades in, or back down while the blur fades out. The transition reports 0.4 s both ways.
class ExportViewControllerAnimator : public quorbel::ui::SheetSlideAnimator {
public:
    static constexpr double kDuration = 0.4;
    static constexpr double kPresentBlurDuration = 0.2;
    static constexpr double kDismissBlurDelay = 0.125;
    static constexpr double kDismissBlurDuration = 0.125;
    static constexpr double kDismissPanelDuration = 0.25;
    static constexpr double kOffscreenMargin = 50;

    explicit ExportViewControllerAnimator(bool isPresentation);

protected:
    std::optional<Parts> partsOf(quorbel::ui::ViewController& moving) const override;
};
