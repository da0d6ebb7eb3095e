#pragma once

// A stored project opened in the real editor as the shell opens one: the editor embedded full size under a
// plain root controller of the window, then the project controller made for it.
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/EditorViewController.h"
#include "Editor/Menu/MenuViewController.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>

namespace quorbel::ui::testing {

struct StoredProjectSession {
    std::shared_ptr<ViewController> root;
    std::shared_ptr<EditorViewController> editor;
    std::shared_ptr<ProjectController> controller;
};

// A new 96 x 160 project in an in-memory store: a photo layer with a second photo layer above it, which
// the caller changes before saving.
struct TwoPhotoProject {
    std::shared_ptr<store::PersistentContainer> container;
    std::shared_ptr<ProjectModel> model;
    std::shared_ptr<LayerМО> upper;
};

inline TwoPhotoProject twoPhotoProject() {
    const auto dir = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos";
    auto lower = graphics::imageWithContentsOfFile(dir / "DSCN0010.jpg");
    auto upper = graphics::imageWithContentsOfFile(dir / "Canon_40D.jpg");
    EXPECT_TRUE(lower && upper) << "fixture photos missing in " << dir;
    if (!lower || !upper)
        return {};
    auto container = ProjectsStore::makeInMemoryContainer();
    auto model = std::make_shared<ProjectModel>(container, CropTemplate::original, lower, 96, 160);
    auto layer = model->projectMO->addLayer(upper);
    EXPECT_TRUE(layer);
    return {std::move(container), std::move(model), std::move(layer)};
}

// Opens `model` in a new editor in `window`; returns once `layers` render nodes are on the canvas and the
// step after loading has shown the menu bar's first menu.
inline StoredProjectSession openInEditor(Window& window, std::shared_ptr<ProjectModel> model,
                                         std::size_t layers) {
    StoredProjectSession session;
    session.root = std::make_shared<ViewController>();
    window.setRootViewController(session.root);
    session.editor = EditorViewController::make();
    session.root->addChild(session.editor);
    session.root->view()->addSubview(session.editor->view());
    session.editor->view()->setFrame(session.root->view()->bounds());
    session.controller = ProjectController::make(std::move(model), session.editor);
    auto& editor = *session.editor;
    EXPECT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return editor.canvas->layerModels.size() == layers && editor.menu->currentMenu; }, 120))
        << "the project's layers did not reach the canvas";
    return session;
}

} // namespace quorbel::ui::testing
