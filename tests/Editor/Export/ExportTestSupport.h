#pragma once

// A canvas host with two photographs, the upper one with a displacement map and a fast loop, behind a
// small stand-in editor; the export sheet presented over it in a headless window; a fresh home folder
// (temporary files, defaults, analytics log) and a photo library in it.

#include "GpuUiTestSupport.h"
#include "MovieTestSupport.h"

#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewController.h"
#include "Editor/Export/ExportViewControllerDelegate.h"
#include "Editor/Export/VideoGeneratorDelegate.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/services/AnalyticsService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/Button.h"

#include "../../foundation/TemporaryHome.h"

#include <filesystem>
#include <vector>

namespace exporttest {

using namespace quorbel;

// The editor's part for the sheet: the canvas host, paused while the sheet covers it.
class HostEditor : public ui::ViewController, public ExportViewControllerDelegate {
public:
    std::shared_ptr<CanvasViewController> host;
    int closed = 0;
    std::shared_ptr<CanvasViewController> canvasController() override { return host; }
    void exportViewControllerDidClose() override { ++closed; }
};

// Counts what a movie writer reports.
class WriterDelegate : public VideoGeneratorDelegate {
public:
    void videoGeneratorDidProgress(float) override { ++progresses; }
    void videoGeneratorDidFinish(const std::string&, const std::optional<media::MediaError>& e) override {
        ++finishes;
        error = e;
    }
    int progresses = 0;
    int finishes = 0;
    std::optional<media::MediaError> error;
};

// The files in `folder`, but the temporary folder's mark that it is the app's own.
inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename() != foundation::TemporaryFolder::kMarkName)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A displacement map: flow direction "down" (0.5), drawn, strength rising from left to right.
inline std::shared_ptr<const graphics::Image> displacementMap(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = 128;
            p[1] = 255;
            p[2] = std::uint8_t(255 * x / (width - 1));
            p[3] = 255;
        }
    return graphics::Image::adopt(width, height, std::move(pixels));
}

class ExportTest : public ui::testing::GpuUiTest {
protected:
    static constexpr double kWidth = 96;
    static constexpr double kHeight = 160;

    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                         "resources");
        ui::Screen::main().configure({200, 400}, 1);
        ui::WindowOptions options;
        options.headless = true;
        options.size = ui::Size{200, 400};
        options.scale = 1;
        window_ = ui::Window::make(options);
        services::AnalyticsService::shared().resetForTesting();
        library_ = photos::PhotoLibrary::make(
            {home_.path() / "pictures" / "Quorbel", home_.path() / "support" / "photos-authorization"});

        editor_ = std::make_shared<HostEditor>();
        window_->setRootViewController(editor_);
        editor_->host = CanvasViewController::make();
        editor_->host->canvasSize = {kWidth, kHeight};
        editor_->addChild(editor_->host);
        editor_->view()->addSubview(editor_->host->view());
        editor_->host->view()->setFrame(editor_->view()->bounds());
        window_->layoutIfNeeded();
        addLayers();
        editor_->host->isPaused = true;
        editor_->host->canvas->setIsPaused(true);

        sheet_ = ExportViewController::make();
        sheet_->delegate = editor_;
        sheet_->photoLibrary = library_;
        editor_->present(sheet_, true);
        advance(0.5);
    }

    void TearDown() override {
        if (!IsSkipped()) {
            advance(1.0); // let alerts and sheets finish moving before the window goes
            drain();
            window_->setRootViewController(nullptr);
            sheet_.reset();
            editor_.reset();
            drain();
            services::AnalyticsService::shared().resetForTesting();
            ui::Application::shared().setIdleTimerDisabled(false);
        }
        GpuUiTest::TearDown();
    }

    void addLayers() {
        const auto dir = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
        auto lower = graphics::imageWithContentsOfFile(dir / "DSCN0010.jpg");
        auto upper = graphics::imageWithContentsOfFile(dir / "Canon_40D.jpg");
        ASSERT_TRUE(lower && upper) << "fixture photos missing in " << dir;
        editor_->host->addLayer(lower, std::nullopt, lowerID_, true, false);
        editor_->host->addLayer(upper, graphics::AffineTransform{0.5, 0.1, -0.1, 0.5, 20, 40}, upperID_, true,
                                false);
        auto node = editor_->host->layerNode(upperID_);
        ASSERT_TRUE(node);
        node->setDisplaceImage(displacementMap(64, 64));
        node->animationSpeed = 0.8f; // a 5/6 s loop: six loops in five seconds
        editor_->host->layerNode(lowerID_)->animationSpeed = 0.3f;
    }

    void chooseLivePhoto() { sheet_->tabs[1]->sendActions(ui::ControlEvent::touchUpInside); }

    void pressSave() { sheet_->saveButton.lock()->sendActions(ui::ControlEvent::touchUpInside); }

    // Runs the loop until an export has started (or an alert came instead), then until the sheet is idle
    // again and the library has answered (the temporary files gone).
    bool waitForExport() {
        auto& loop = foundation::RunLoop::main();
        return loop.runUntil(
                   [this] {
                       return counter(ExportViewController::kSaveAttemptCountKey) > 0 ||
                              presentedAlert() != nullptr;
                   },
                   30.0) &&
               loop.runUntil(
                   [this] {
                       return sheet_->view()->isUserInteractionEnabled() && temporaryExports().empty() &&
                              !ui::Application::shared().isIdleTimerDisabled();
                   },
                   180.0);
    }

    std::vector<std::filesystem::path> temporaryExports() const {
        std::vector<std::filesystem::path> found;
        for (const auto& file : filesIn(foundation::paths::temporaryDirectory()))
            if (file.extension() == ".mov" || file.extension() == ".jpg")
                found.push_back(file);
        return found;
    }
    std::vector<std::filesystem::path> libraryFiles() const { return filesIn(library_->folder()); }

    std::int64_t counter(const char* key) const {
        return foundation::UserDefaults::standard()->integer(key).value_or(0);
    }

    std::shared_ptr<ui::AlertController> presentedAlert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(sheet_->presentedViewController());
    }

    foundation::testing::TemporaryHome home_;
    std::shared_ptr<photos::PhotoLibrary> library_;
    std::shared_ptr<HostEditor> editor_;
    std::shared_ptr<ExportViewController> sheet_;
    foundation::UUID lowerID_;
    foundation::UUID upperID_;
};

} // namespace exporttest
