// The whole way from a stored project to the library: the project controller loads a project of two layers
// (the upper one with a painted displacement map) into the real editor screen; the editor's export button
// opens the sheet, whose save button writes the movie.
#include "ExportTestSupport.h"
#include "PhoneWindow.h"
#include "StoredProjectSession.h"

#include "Editor/EditorViewController.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "platform/media/MovieFileReader.h"

namespace exporttest {
namespace {

class ExportProject : public ui::testing::GpuUiTest {
protected:
    void TearDown() override {
        if (!IsSkipped()) {
            advance(1.0);
            controller_.reset();
            window_->setRootViewController(nullptr);
            drain();
        }
        GpuUiTest::TearDown();
    }

    foundation::testing::TemporaryHome home_;
    std::shared_ptr<ProjectController> controller_;
};

TEST_F(ExportProject, StoredProjectExportsFromTheEditorsButton) {
    window_ = ui::testing::makePhoneWindow(1);
    auto [container, model, layer] = ui::testing::twoPhotoProject();
    ASSERT_TRUE(layer);
    layer->setDisplaceImage(displacementMap(64, 64));
    layer->animateSettings()->setSpeed(0.8f);
    ASSERT_TRUE(model->save());

    auto session = ui::testing::openInEditor(*window_, model, 2);
    auto root = session.root;
    auto editor = session.editor;
    controller_ = session.controller;
    advance(0.2);

    editor->onExport(*editor->undoButton.lock());
    advance(0.5);
    auto sheet = std::dynamic_pointer_cast<ExportViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    auto library = photos::PhotoLibrary::make({home_.path() / "library", home_.path() / "library-access"});
    sheet->photoLibrary = library;
    sheet->saveButton.lock()->sendActions(ui::ControlEvent::touchUpInside);
    // The library places its files under hidden names first; the export is done once the sheet is idle
    // again and the movie has its own name.
    auto placedMovie = [&]() -> std::optional<std::filesystem::path> {
        for (const auto& file : filesIn(library->folder()))
            if (file.extension() == ".mov" && file.filename().string()[0] != '.')
                return file;
        return std::nullopt;
    };
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            return placedMovie() && sheet->view()->isUserInteractionEnabled() &&
                   filesIn(foundation::paths::temporaryDirectory()).empty();
        },
        180));

    std::string error;
    const auto info = media::readMovieInfo(*placedMovie(), &error);
    ASSERT_TRUE(info) << error;
    const auto* video = info->firstTrack("vide");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->sampleSizes.size(), 150u);
    EXPECT_EQ(video->width, 96);
    EXPECT_EQ(video->height, 160);
    EXPECT_NEAR(info->durationSeconds(), 5.0, 1e-6);
    EXPECT_TRUE(editor->canvas->isPaused); // the sheet still covers the editor
}

} // namespace
} // namespace exporttest
