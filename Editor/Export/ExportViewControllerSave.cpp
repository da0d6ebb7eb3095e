// Saving: authorisation, rendering, the writer's reports, the photo library, counters and the rate prompt.
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/TextureReadback.h"
#include "Editor/Export/ExportRateViewController.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Export/ExportViewControllerDelegate.h"
#include "Editor/Export/ImageGenerator.h"
#include "Editor/Export/LivePhotoStill.h"
#include "Editor/Export/RatePromptRule.h"
#include "Editor/Export/VideoGenerator.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/StoreReviewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/containers/AlertController.h"

using namespace quorbel;
using namespace quorbel::ui;
using foundation::localized;

namespace {

// How long the rendering overlay takes to fade in.
constexpr double kOverlayFadeDuration = 0.3;

// Adds one to an integer counter in the standard defaults; an unset key counts from 0, and a
// failed write is ignored.
void countUp(const char* key) {
    auto defaults = foundation::UserDefaults::standard();
    (void)defaults->set(key, defaults->integer(key).value_or(0) + 1);
}

// The error code swallows failures, so removing a file that is already gone does nothing.
void removeFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Prints the outcome, then the error's description or an empty line when there is none.
void printOutcome(const char* prefix, bool success, const std::optional<photos::PhotoLibraryError>& error) {
    foundation::console::print(std::string(prefix) + (success ? "true" : "false"));
    foundation::console::print(error ? error->localizedDescription : "");
}

} // namespace

// Only an undetermined status asks first; any other status, denied included, goes straight to
// rendering, and the library calls report failures later.
void ExportViewController::save() {
    if (photoLibrary->authorizationStatus() == photos::AuthorizationStatus::notDetermined) {
        requestAuthorizationThenSave();
        return;
    }
    startRendering();
}

void ExportViewController::requestAuthorizationThenSave() {
    std::weak_ptr<ExportViewController> weak =
        std::static_pointer_cast<ExportViewController>(shared_from_this());
    // The answer may come off the main queue, so the rest runs on main; when authorized, save runs
    // again from the top.
    photoLibrary->requestAuthorization([weak](photos::AuthorizationStatus status) {
        foundation::DispatchQueue::main()->async([weak, status] {
            auto sheet = weak.lock();
            if (!sheet)
                return;
            if (status == photos::AuthorizationStatus::authorized)
                sheet->save();
            else
                sheet->presentPhotosAlert();
        });
    });
}

// The save attempt counter rises as soon as rendering starts, whatever its outcome.
void ExportViewController::startRendering() {
    // The canvas is looked up before the sheet locks itself, so a missing editor never leaves it locked.
    auto owner = delegate.lock();
    auto host = owner ? owner->canvasController() : nullptr;
    auto canvas = host ? host->canvas : nullptr;
    auto imageGenerator = canvas ? ImageGenerator::make(canvas) : nullptr;
    if (!imageGenerator)
        return;

    // Touches stay off and the overlay shows until endRendering, which both finish paths call.
    view()->setUserInteractionEnabled(false);
    if (auto label = renderingLabelView.lock())
        label->setText(exportProgressText(0));
    std::weak_ptr<View> overlay = renderingView;
    View::animate(kOverlayFadeDuration, [overlay] {
        if (auto view = overlay.lock())
            view->setAlpha(1);
    });

    // The writer reports back through videoGeneratorDidProgress and videoGeneratorDidFinish. The
    // UUID names both the movie and the still, which is what lets the library pair them.
    auto writer = VideoGenerator::make(imageGenerator);
    writer->delegate = std::static_pointer_cast<ExportViewController>(shared_from_this());
    const std::string identifier = foundation::UUID().uuidString();
    const ExportFormat format = exportFormat();
    const double width = host->canvasSize.width;
    const double height = host->canvasSize.height;
    // The still is drawn before generate starts, at the generator's current frame. If it fails,
    // that is only printed, and the movie is still made.
    if (format.isLivePhoto()) {
        auto still = imageGenerator->renderFrame(width, height);
        auto image = still ? makeCGImage(*still, graphics::Rect{0, 0, width, height}, true) : nullptr;
        if (image)
            (void)::writeLivePhotoStill(*image->withOrientation(graphics::ImageOrientation::downMirrored),
                                        identifier);
        else
            foundation::console::print("the still of the live photo could not be rendered");
    }
    writer->generate(format.frameCount(), ExportFormat::kFramesPerSecond, identifier, format.isLivePhoto(),
                     width, height);

    // Keeps the screen from locking while frames render; both finish paths turn this back on.
    Application::shared().setIdleTimerDisabled(true);
    countUp(kSaveAttemptCountKey);
    // A rate prompt left from an earlier save is taken down for this one.
    removeRatePrompt();
}

// Detaches the child in containment order: willMove(nullptr), then the view, then the parent link,
// then didMove(nullptr). The box is hidden even when no prompt is present.
void ExportViewController::removeRatePrompt() {
    if (auto prompt = rateController.lock()) {
        prompt->willMove(nullptr);
        if (auto promptView = prompt->viewIfLoaded())
            promptView->removeFromSuperview();
        prompt->removeFromParent();
        prompt->didMove(nullptr);
    }
    if (auto box = rateContainer.lock())
        box->setHidden(true);
}

void ExportViewController::videoGeneratorDidProgress(float progress) {
    if (auto label = renderingLabelView.lock())
        label->setText(exportProgressText(progress));
}

// removeAllAnimations stops a fade-in that may still be running, so the alpha of 0 holds.
void ExportViewController::endRendering() {
    view()->setUserInteractionEnabled(true);
    if (auto overlay = renderingView.lock()) {
        overlay->removeAllAnimations();
        overlay->setAlpha(0);
    }
}

// On success the completion counter rises before showRatePromptIfNeeded reads it, so the prompt
// rule sees this save. The export event is logged only while the editor still exists.
void ExportViewController::videoGeneratorDidFinish(const std::string& identifier,
                                                   const std::optional<media::MediaError>& error) {
    if (error) {
        finishWithError(identifier, *error);
        return;
    }
    const ExportFormat format = exportFormat();
    if (delegate.lock())
        logExportDone(format);
    endRendering();
    addToLibrary(identifier, format);
    Application::shared().setIdleTimerDisabled(false);
    countUp(kSaveCompleteCountKey);
    showRatePromptIfNeeded();
    resetCanvasPlayState();
}

// The movie could not be written: nothing goes to the library, the files are removed and the user is told.
// The export does not count as finished, so neither the event nor the rate prompt follows.
void ExportViewController::finishWithError(const std::string& identifier, const media::MediaError& error) {
    endRendering();
    removeFile(VideoGenerator::movieURL(identifier));
    removeFile(VideoGenerator::stillURL(identifier));
    Application::shared().setIdleTimerDisabled(false);
    resetCanvasPlayState();
    presentErrorAlert(error.localizedDescription, true);
}

// When the editor has gone, the event reports a 0 × 0 size.
void ExportViewController::logExportDone(const ExportFormat& format) {
    auto owner = delegate.lock();
    auto host = owner ? owner->canvasController() : nullptr;
    const Size size = host ? host->canvasSize : Size{0, 0};
    services::AnalyticsService::shared().logEvent(kExportDoneEvent,
                                                  {{"format", std::string(format.analyticsName())},
                                                   {"size", sizeDescription(size.width, size.height)},
                                                   {"duration", double(format.duration)}});
}

// Library writes finish on their own schedule; each completion removes the temporary files whether
// or not the write worked, and errors reach the user on the main queue.
void ExportViewController::addToLibrary(const std::string& identifier, const ExportFormat& format) {
    const auto movie = VideoGenerator::movieURL(identifier);
    const auto still = VideoGenerator::stillURL(identifier);
    std::weak_ptr<ExportViewController> weak =
        std::static_pointer_cast<ExportViewController>(shared_from_this());
    // A call without an error does nothing; the sheet is held weakly, so no alert appears once it
    // has gone.
    auto alertOnMain = [weak](const std::optional<photos::PhotoLibraryError>& error, bool localizedOK) {
        if (!error)
            return;
        foundation::DispatchQueue::main()->async([weak, reason = error->localizedDescription, localizedOK] {
            if (auto sheet = weak.lock())
                sheet->presentErrorAlert(reason, localizedOK);
        });
    };
    // A plain video becomes one asset; a live photo becomes one asset built from the movie as
    // paired video and the JPEG as photo.
    if (!format.isLivePhoto()) {
        photoLibrary->performChanges(
            [movie] { (void)photos::AssetChangeRequest::creationRequestForAssetFromVideo(movie); },
            [movie, alertOnMain](bool success, std::optional<photos::PhotoLibraryError> error) {
                alertOnMain(error, true);
                printOutcome("export video: ", success, error);
                removeFile(movie);
            });
        return;
    }
    photoLibrary->performChanges(
        [movie, still] {
            // Without a creation request the change block adds nothing.
            auto request = photos::AssetCreationRequest::creationRequestForAsset();
            if (!request)
                return;
            const photos::AssetResourceCreationOptions options;
            request->addResource(photos::AssetResourceType::pairedVideo, movie, options);
            request->addResource(photos::AssetResourceType::photo, still, options);
        },
        [movie, still, alertOnMain](bool success, std::optional<photos::PhotoLibraryError> error) {
            printOutcome("export live video: ", success, error);
            removeFile(movie);
            removeFile(still);
            alertOnMain(error, false);
        });
}

// Hands the host its own current play state again through setPlaying, with the editor and host
// looked up afresh.
void ExportViewController::resetCanvasPlayState() {
    auto owner = delegate.lock();
    if (auto host = owner ? owner->canvasController() : nullptr)
        host->setPlaying(host->isPlaying);
}

// localizedOK chooses between the localized OK title and the literal "OK"; the message is the
// fixed prefix followed by the reason.
void ExportViewController::presentErrorAlert(const std::string& reason, bool localizedOK) {
    auto alert = AlertController::make(localized("Error", ""), "Error saving. Reason: " + reason,
                                       AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(localizedOK ? localized("OK", "") : "OK", AlertActionStyle::cancel));
    present(alert, true);
}

void ExportViewController::presentPhotosAlert() {
    auto alert = AlertController::make(
        localized("Photos", ""),
        localized("You will not be able to save untill you allow photos access from the "
                  "Settings app.",
                  ""),
        AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(localized("OK", ""), AlertActionStyle::cancel));
    present(alert, true);
}

// The count already includes this save. ratePromptAction chooses between nothing, the system
// review request and the in-sheet prompt; only the last goes on.
void ExportViewController::showRatePromptIfNeeded() {
    auto defaults = foundation::UserDefaults::standard();
    const auto count = defaults->integer(kSaveCompleteCountKey).value_or(0);
    const bool closed = defaults->boolean(ExportRateViewController::kHasClosedKey).value_or(false);
    switch (ratePromptAction(count, closed)) {
    case RatePromptAction::none:
        return;
    case RatePromptAction::systemReview:
        services::StoreReviewController::requestReview();
        return;
    case RatePromptAction::ratePrompt:
        break;
    }
    auto box = rateContainer.lock();
    if (!box)
        return;
    box->setHidden(false);
    auto prompt = ExportRateViewController::make();
    rateController = prompt;
    // The prompt is attached in containment order, sized to the box and placed inside it.
    prompt->willMove(shared_from_this());
    addChild(prompt);
    prompt->view()->setFrame(box->bounds());
    box->addSubview(prompt->view());
    prompt->didMove(shared_from_this());
}
