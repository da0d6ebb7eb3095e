#pragma once

#include "Editor/Export/ExportFormat.h"
#include "Editor/Export/VideoGeneratorDelegate.h"
#include "Model/CropModel.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::ui {
class Button;
class Control;
class GestureRecognizer;
class Label;
class StackView;
class View;
class VisualEffectView;
} // namespace quorbel::ui
namespace quorbel::photos {
class PhotoLibrary;
}

class ExportRateViewController;
class ExportViewButton;
class ExportViewControllerDelegate;
class ExportViewControllerTransitionDelegate;
class ExportViewLabelButton;

// The bottom sheet in which the user exports the open project: a "Video" or "Live Wallpaper" tab, duration
// chips (5, 10, 15, 20 s for video; a fixed 5 s for the live photo) and a save button. Saving settles the
// photo-library authorisation, renders the animation offscreen into a movie (and the still of a live photo)
// while an overlay shows the progress in per cent and the sheet ignores touches, then hands the files to the
// photo library, counts the export, may ask for a rating and removes the temporary files once the library
// has answered. The sheet stays for more exports; a flick down or a tap on the background closes it and
// the editor resumes. Main thread.
class ExportViewController : public quorbel::ui::ViewController, public VideoGeneratorDelegate {
public:
    static constexpr const char* kSaveAttemptCountKey = "Save Attempt Count";
    static constexpr const char* kSaveCompleteCountKey = "Save Complete Count";
    static constexpr const char* kExportDoneEvent = "Export Done";

    static std::shared_ptr<ExportViewController> make();
    ~ExportViewController() override;

    // Outlets of the nib "ExportViewController".
    std::weak_ptr<quorbel::ui::View> container;
    std::weak_ptr<quorbel::ui::View> bottomView;
    std::weak_ptr<quorbel::ui::View> tabContainer;
    std::weak_ptr<quorbel::ui::View> leftTabContainer;
    std::weak_ptr<quorbel::ui::View> rightTabContainer;
    std::weak_ptr<quorbel::ui::StackView> stackView;
    std::weak_ptr<quorbel::ui::View> stackViewContainer;
    std::weak_ptr<quorbel::ui::View> dragThumb;
    std::weak_ptr<quorbel::ui::VisualEffectView> blurView;
    std::weak_ptr<quorbel::ui::View> renderingView;
    std::weak_ptr<quorbel::ui::Label> renderingLabelView;
    std::weak_ptr<quorbel::ui::Button> saveButton;
    std::weak_ptr<quorbel::ui::View> rateContainer;

    std::vector<std::shared_ptr<ExportViewButton>> tabs;
    std::weak_ptr<ExportViewControllerDelegate> delegate;
    std::weak_ptr<ExportRateViewController> rateController;
    std::shared_ptr<ExportViewControllerTransitionDelegate> defaultTransitionDelegate;
    // The project's crop choice when one is known: its duration limits and live-wallpaper flag apply.
    std::optional<CropModel::Crop> cropModel;
    // Where exports go; the shared library unless replaced.
    std::shared_ptr<quorbel::photos::PhotoLibrary> photoLibrary;

    virtual void selectTab(ExportViewButton& tab);
    virtual void showVideoDurations();
    virtual void showLiveWallpaper();
    virtual void selectDuration(ExportViewLabelButton& chip);
    virtual ExportFormat exportFormat() const;
    virtual void save();
    virtual void pan(quorbel::ui::GestureRecognizer& recognizer);
    // The rate rule, run after each finished export.
    void showRatePromptIfNeeded();

    // Actions.
    void onTab(quorbel::ui::Control& sender);
    void onDurationBtn(quorbel::ui::Control& sender);
    void onSave(quorbel::ui::Control& sender);
    void onPan(quorbel::ui::GestureRecognizer& recognizer);
    void onBackgroundTap(quorbel::ui::GestureRecognizer& recognizer);

    // The movie writer's reports.
    void videoGeneratorDidProgress(float progress) override;
    void videoGeneratorDidFinish(const std::string& identifier,
                                 const std::optional<quorbel::media::MediaError>& error) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    ExportViewController();

private:
    // Building the sheet (the nib's content).
    std::shared_ptr<quorbel::ui::View> makeBackdrop(const quorbel::ui::Rect& bounds);
    std::shared_ptr<quorbel::ui::View> makeRateContainer(const quorbel::ui::Rect& bounds);
    void makePanel(quorbel::ui::View& root, const quorbel::ui::Rect& bounds);
    void makeTabs();
    std::shared_ptr<ExportViewLabelButton> makeChip(const std::string& title, int tag);
    bool isDurationAllowed(int seconds) const;
    void showUnavailable(const std::string& message, bool localizedOK);

    // Saving.
    void requestAuthorizationThenSave();
    void startRendering();
    void writeLivePhotoStill(const std::string& identifier, double width, double height);
    void removeRatePrompt();
    void endRendering();
    void finishWithError(const std::string& identifier, const quorbel::media::MediaError& error);
    void addToLibrary(const std::string& identifier, const ExportFormat& format);
    void logExportDone(const ExportFormat& format);
    void resetCanvasPlayState();
    void presentErrorAlert(const std::string& reason, bool localizedOK);
    void presentPhotosAlert();

    // Closing.
    void close();
    void springBack();
};
