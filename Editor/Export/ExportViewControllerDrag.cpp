// Dragging the sheet down and closing it.
#include "Editor/Export/ExportViewController.h"
#include "Editor/Export/ExportViewControllerDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/containers/VisualEffectView.h"

#include <algorithm>

using namespace quorbel;
using namespace quorbel::ui;

namespace {

// Downward release velocity, as the pan recognizer reports it in the sheet view, above which
// letting go closes the sheet; at or below it the sheet springs back.
constexpr double kCloseVelocity = 200;
// Extra distance past the panel's own height that close slides the parts down.
constexpr double kCloseMargin = 50;

// Gives the panel, the bottom bar and the drag thumb one shared transform so they move as a single
// piece; parts already released are skipped.
void transformPanel(ExportViewController& sheet, const AffineTransform& transform) {
    for (const auto& part : {sheet.container.lock(), sheet.bottomView.lock(), sheet.dragThumb.lock()}) {
        if (part)
            part->setTransform(transform);
    }
}

} // namespace

// Translation is consumed in steps: each changed event moves the parts by the distance since the
// last event, then resets the recognizer's translation to zero.
void ExportViewController::pan(GestureRecognizer& recognizer) {
    auto panGesture = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    auto panel = container.lock();
    if (!panGesture || !panel)
        return;
    auto sheetView = view();
    if (recognizer.state() == GestureRecognizerState::changed) {
        const double t = panGesture->translation(sheetView).y;
        const double ty = panel->transform().ty;
        // A step that would lift the panel above its resting place is dropped whole, so with ty 10
        // and t -15 the panel stays at 10 rather than stopping at 0.
        if (t + ty < 0) {
            panGesture->setTranslation({0, 0}, sheetView);
            return;
        }
        for (const auto& part : {panel, bottomView.lock(), dragThumb.lock()}) {
            if (part)
                part->setTransform(part->transform().translatedBy(0, t));
        }
        // The blur's alpha is 2 - 2·moved/height capped at 1, so it holds at 1 for the first half
        // and then fades; with height 400, moved 300 gives 0.5 for the blur and 0.25 for the rate
        // box.
        const double moved = panel->transform().ty;
        const double height = panel->bounds().size.height;
        if (auto blur = blurView.lock())
            blur->setAlpha(std::min(1.0, 1 - (2 * moved / height - 1)));
        if (auto box = rateContainer.lock())
            box->setAlpha(1 - moved / height);
        panGesture->setTranslation({0, 0}, sheetView);
    } else if (recognizer.state() == GestureRecognizerState::ended) {
        // Only the release speed decides; how far the sheet was dragged plays no part.
        if (panGesture->velocity(sheetView).y > kCloseVelocity)
            close();
        else
            springBack();
    }
}

void ExportViewController::springBack() {
    std::weak_ptr<VisualEffectView> blur = blurView;
    View::animate(0.1, [blur] {
        if (auto view = blur.lock())
            view->setAlpha(1);
    });
    // The animation block holds the sheet weakly, so a sheet that has gone meanwhile is left
    // alone.
    std::weak_ptr<ExportViewController> weak =
        std::static_pointer_cast<ExportViewController>(shared_from_this());
    View::animate(0.2, 0, 0.8, 3, AnimationOptions{}, [weak] {
        if (auto sheet = weak.lock()) {
            transformPanel(*sheet, AffineTransform::identity());
            if (auto box = sheet->rateContainer.lock())
                box->setAlpha(1);
        }
    });
}

// The blur fades on its own animation while the parts slide away; the editor hears of the close
// only after the slide ends and the dismissal completes.
void ExportViewController::close() {
    std::weak_ptr<VisualEffectView> blur = blurView;
    View::animate(0.125, 0.125, AnimationOptions{}, [blur] {
        if (auto view = blur.lock())
            view->setAlpha(0);
    });
    std::weak_ptr<ExportViewController> weak =
        std::static_pointer_cast<ExportViewController>(shared_from_this());
    View::animate(
        0.25,
        [weak] {
            auto sheet = weak.lock();
            auto panel = sheet ? sheet->container.lock() : nullptr;
            if (!panel)
                return;
            transformPanel(*sheet,
                           AffineTransform::translation(0, panel->bounds().size.height + kCloseMargin));
            if (auto box = sheet->rateContainer.lock())
                box->setAlpha(0);
        },
        [weak](bool) {
            auto sheet = weak.lock();
            if (!sheet)
                return;
            // The delegate stays weak across the dismissal, and the callback is queued on the main
            // queue, so a released editor is simply not told.
            std::weak_ptr<ExportViewControllerDelegate> owner = sheet->delegate;
            sheet->dismiss(false, [owner] {
                foundation::DispatchQueue::main()->async([owner] {
                    if (auto editor = owner.lock())
                        editor->exportViewControllerDidClose();
                });
            });
        });
}
