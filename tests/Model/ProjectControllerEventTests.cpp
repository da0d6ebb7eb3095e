// The project controller's handlers: payloads of the wrong kind or out of range, Mix and Animate values,
// adding and duplicating layers, and stroke results.
#include "ControllerTestSupport.h"

#include "Model/LayersViewModel.h"

#include <functional>
#include <string>

using namespace modeltest;
using quorbel::foundation::UUID;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

namespace {

using ControllerEvents = ControllerTest;

// Each row posts one notification with one payload to a freshly opened two-layer project and
// checks the result; payloads of an unexpected type, out-of-range segments and unknown ids must
// leave the state that unchanged checks.
TEST_F(ControllerEvents, PayloadsOfTheWrongKindOrOutOfRangeAreIgnoredAndIdentifiersDecideSelection) {
    // Two layers, A below B; after loading B is selected in the Animate menu with the displacement tool.
    struct Row {
        const char* what;
        const char* name;
        // Built per row at run time, since layer ids exist only after that row's project is
        // opened.
        std::function<std::any(ControllerTest&)> object;
        std::function<void(ControllerTest&)> check;
    };
    // The state right after loading: B (index 1) selected, Animate menu, displacement tool, two
    // layers, no undo step and nothing playing.
    auto unchanged = [](ControllerTest& t) {
        EXPECT_EQ(t.controller->selectedLayer, t.layerAt(1));
        EXPECT_EQ(t.menu().selected, MenuBar::Menu::animate);
        EXPECT_EQ(t.canvas().toolKind, EditControllerKind::displace);
        EXPECT_EQ(t.layers().size(), 2u);
        EXPECT_EQ(t.undoSteps(), 0u);
        EXPECT_FALSE(t.canvas().playing);
    };
    // An empty std::any, standing for a post with no payload object.
    auto none = [](ControllerTest&) { return std::any(); };
    // Returns a payload maker, so the id is read from the layer opened in that row's own
    // iteration.
    auto idOf = [](std::size_t index) {
        return [index](ControllerTest& t) { return std::any(*t.layerAt(index)->id()); };
    };
    // Segments 3 and -1 fall outside the menu and a string "1" is not an int, so all three are
    // ignored; segment 1 is Mix and 2 is the adjustment menu.
    const Row rows[] = {
        {"segment 3", AppNotification::UI::mainMenuSegment, [](auto&) { return std::any(3); }, unchanged},
        {"segment -1", AppNotification::UI::mainMenuSegment, [](auto&) { return std::any(-1); }, unchanged},
        {"segment as text", AppNotification::UI::mainMenuSegment,
         [](auto&) { return std::any(std::string("1")); }, unchanged},
        {"segment 1", AppNotification::UI::mainMenuSegment, [](auto&) { return std::any(1); },
         [](ControllerTest& t) {
             // Segment 1 switches to Mix, sets lastSelectAnimated and swaps the tool to the mask
             // brush.
             EXPECT_EQ(t.menu().current, MenuBar::Menu::mix);
             EXPECT_TRUE(t.menu().lastSelectAnimated);
             ASSERT_TRUE(t.menu().model);
             EXPECT_TRUE(t.menu().model->option("fill")) << "the Mix menu gets the mix settings";
             EXPECT_EQ(t.canvas().toolKind, EditControllerKind::mask);
         }},
        {"segment 2", AppNotification::UI::mainMenuSegment, [](auto&) { return std::any(2); },
         [](ControllerTest& t) {
             ASSERT_TRUE(t.menu().model);
             EXPECT_TRUE(t.menu().model->option("hue"));
             EXPECT_EQ(t.canvas().toolKind, EditControllerKind::adjustment);
         }},
        {"play/pause without a Bool", AppNotification::UI::mainMenuPlayPause,
         [](auto&) { return std::any(0); }, unchanged},
        {"pause", AppNotification::UI::mainMenuPlayPause, [](auto&) { return std::any(false); },
         [](ControllerTest& t) { EXPECT_EQ(t.canvas().playing, false); }},
        {"canvas tap on nothing", AppNotification::Canvas::selectLayer, none,
         [](ControllerTest& t) {
             // A tap with no id clears the selection, hides the menu controls and removes the
             // tool.
             EXPECT_FALSE(t.controller->selectedLayer);
             EXPECT_EQ(t.menu().controlsShown(), false);
             EXPECT_EQ(t.canvas().toolKind, EditControllerKind::none);
         }},
        {"canvas tap on the selected layer", AppNotification::Canvas::selectLayer, idOf(1),
         [](ControllerTest& t) { EXPECT_FALSE(t.controller->selectedLayer); }},
        {"canvas tap on another layer", AppNotification::Canvas::selectLayer, idOf(0),
         [](ControllerTest& t) {
             // Tapping A moves both the selection and the tool to A.
             EXPECT_EQ(t.controller->selectedLayer, t.layerAt(0));
             EXPECT_EQ(t.canvas().toolLayer, t.layerAt(0)->id());
         }},
        {"panel select of an unknown id", AppNotification::UI::menuLayerSelect,
         [](auto&) { return std::any(UUID()); },
         [](ControllerTest& t) { EXPECT_FALSE(t.controller->selectedLayer); }},
        {"order entry with an unknown id", AppNotification::UI::menuLayersOrder,
         [](auto&) {
             // A well-formed order entry whose UUID() matches neither layer, so no reorder
             // happens.
             return std::any(std::make_shared<LayersViewModel::Layer>(nullptr, UUID(), 0.5, true, false));
         },
         unchanged},
        {"order entry of the wrong type", AppNotification::UI::menuLayersOrder,
         [](auto&) { return std::any(0.5); }, unchanged},
        {"visibility without a Bool", AppNotification::UI::menuLayerVisibility, none, unchanged},
        {"lock as a number", AppNotification::UI::menuLayerLock, [](auto&) { return std::any(1); },
         unchanged},
        {"transform of the wrong type", AppNotification::Canvas::endTransformation,
         [](auto&) { return std::any(2.0); }, unchanged},
        {"add without an image", AppNotification::UI::menuLayersAdd,
         [](auto&) { return std::any(std::string()); }, unchanged},
        {"adjustment without options", AppNotification::UI::adjustmentValueCommit, none, unchanged},
        {"mask stroke whose read-back failed", AppNotification::Canvas::endDrawingMask,
         [](ControllerTest& t) {
             // A null image in the StrokeImage stands for a read-back that produced nothing.
             return std::any(StrokeImage{*t.layerAt(1)->id(), nullptr});
         },
         [&](ControllerTest& t) {
             // Beyond unchanged, B's stored mask must still be the 5 x 5 image set before opening.
             unchanged(t);
             ASSERT_TRUE(t.layerAt(1)->maskImage()) << "a failed read-back never empties the stored mask";
             EXPECT_EQ(t.layerAt(1)->maskImage()->width(), 5);
         }},
        {"displacement stroke whose read-back failed", AppNotification::Canvas::endDrawingDisplace,
         [](auto&) { return std::any(42); },
         [&](ControllerTest& t) {
             // The payload was an int instead of a StrokeImage; B keeps its 7 x 7 displacement
             // image.
             unchanged(t);
             ASSERT_TRUE(t.layerAt(1)->displaceImage());
             EXPECT_EQ(t.layerAt(1)->displaceImage()->width(), 7);
         }},
    };
    // Every row gets a new editor and a new stored project, so no row sees another's effects.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        editor = FakeEditorScreen::make();
        auto model = storedProject(2);
        // Distinct widths, 5 for the mask and 7 for the displacement, let the failed-stroke rows
        // tell the stored images apart.
        model->layers()[1]->setMaskImage(patternImage(5, 5, 3));
        model->layers()[1]->setDisplaceImage(patternImage(7, 7, 4));
        open(model);
        ASSERT_EQ(controller->selectedLayer, layerAt(1));
        post(row.name, row.object(*this));
        row.check(*this);
        // Dropping the controller and resetting the view context discards this row's unsaved
        // changes before the next row stores its project.
        controller.reset();
        container->viewContext()->reset();
    }
}

// Mix and Animate value posts write the layer's settings and the tool at once; neither a value
// change nor a commit records an undo step.
TEST_F(ControllerEvents, MixAndAnimateValuesGoStraightIntoTheStoreAndTheToolWithoutAnUndoStep) {
    open(storedProject(1));
    auto layer = layerAt(0);
    // Segment 1 opens the Mix menu, whose view model comes from the layer's mix settings.
    post(AppNotification::UI::mainMenuSegment, 1);
    auto mix = layer->mixSettings()->menuViewModel();
    mix->option("brushSize")->setNormalValue(0.2f);
    post(AppNotification::UI::mixValueChange, mix);
    EXPECT_FLOAT_EQ(layer->mixSettings()->brushSize(), 0.2f);
    EXPECT_EQ(canvas().toolBrushSize, 0.2f);

    // A mode tap in the Animate menu: Stop on, Animate off.
    post(AppNotification::UI::mainMenuSegment, 0);
    // Segment 0 is Animate; its view model is separate from Mix, with its own brush size.
    auto animate = layer->animateSettings()->menuViewModel();
    animate->option("animate")->setIsOn(false);
    animate->option("stop")->setIsOn(true);
    animate->option("brushSize")->setNormalValue(0.3f);
    post(AppNotification::UI::animateValueChange, animate);
    EXPECT_FALSE(layer->animateSettings()->animate());
    EXPECT_TRUE(layer->animateSettings()->stop());
    EXPECT_FLOAT_EQ(layer->mixSettings()->brushSize(), 0.2f) << "the Mix settings are left alone";
    EXPECT_EQ(canvas().toolBrushSize, 0.3f);

    // The commit also sets the speed of the layer's canvas node, and the new brush size reaches
    // the tool.
    animate->option("speed")->setNormalValue(0.9f);
    animate->option("brushSize")->setNormalValue(0.6f);
    post(AppNotification::UI::animateValueCommit, animate);
    EXPECT_FLOAT_EQ(layer->animateSettings()->speed(), 0.9f);
    EXPECT_EQ(canvas().toolBrushSize, 0.6f);
    EXPECT_FLOAT_EQ(canvas().node(layer->id())->speed, 0.9f);

    EXPECT_EQ(undoSteps(), 0u);
    // undoAlpha left unset shows the undo buttons were never touched.
    EXPECT_FALSE(editor->undoAlpha);
}

// A 400 x 300 picture on a 108 x 192 canvas: its longer side 400 becomes the canvas's longer side
// 192, so the height is 300 x 192 / 400 = 144.
TEST_F(ControllerEvents, AnAddedPictureIsScaledToTheCanvasLongerSideAndSelected) {
    auto model = std::make_shared<ProjectModel>(container, CropTemplate::free, nullptr, 108, 192);
    open(model);
    post(AppNotification::UI::menuLayersAdd, patternImage(400, 300, 1));
    ASSERT_EQ(layers().size(), 1u);
    auto image = layerAt(0)->image();
    EXPECT_EQ(image->width(), 192);
    EXPECT_EQ(image->height(), 144);
    EXPECT_EQ(controller->selectedLayer, layerAt(0));
}

// Other shapes scale their longer side to the canvas's longer side, so 1500 x 1000 on 322 x 242
// gives 322 x 214.7, stored as 214, and 1200 x 1600 gives 241.5, stored as 241; a picture of the
// canvas's own ratio takes the canvas size instead, so 1920 x 1080 on 321 x 181, which would give
// 180.6 that way, becomes 321 x 181.
TEST_F(ControllerEvents, APictureOfTheCanvasShapeTakesTheCanvasSizeSoNothingBelowShowsAtAnEdge) {
    // Canvases as the crop makes them at a ratio (one side whole, the other rounded from it: 322 x 241.5
    // becomes 322 x 242), pictures of that ratio, and pictures of other shapes, which only fit the square
    // of the canvas's longer side.
    struct Case {
        int canvasWidth, canvasHeight;
        int pictureWidth, pictureHeight;
        int layerWidth, layerHeight;
    };
    const Case cases[] = {
        {322, 242, 1600, 1200, 322, 242}, // 4:3
        {322, 242, 161, 121, 322, 242},   // the same, enlarged
        {322, 242, 322, 242, 322, 242},   // the canvas's own size
        {321, 181, 1920, 1080, 321, 181}, // 16:9
        {322, 572, 900, 1600, 322, 572},  // 9:16
        {323, 431, 1200, 1600, 323, 431}, // 3:4
        {500, 213, 2350, 1000, 500, 213}, // 2.35:1
        {1080, 1920, 2160, 3840, 1080, 1920},
        {322, 242, 1500, 1000, 322, 214}, // 3:2 on a 4:3 canvas keeps its shape
        {322, 242, 1200, 1600, 241, 322}, // a portrait picture on a landscape canvas
        {322, 242, 1000, 1000, 322, 322}, // a square one overhangs the canvas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pictureWidth << " x " << c.pictureHeight << " on a "
                                          << c.canvasWidth << " x " << c.canvasHeight << " canvas");
        editor = FakeEditorScreen::make();
        open(std::make_shared<ProjectModel>(container, CropTemplate::r4_3, nullptr, c.canvasWidth,
                                            c.canvasHeight));
        post(AppNotification::UI::menuLayersAdd, patternImage(c.pictureWidth, c.pictureHeight, 3));
        ASSERT_EQ(layers().size(), 1u);
        const auto image = layerAt(0)->image();
        ASSERT_TRUE(image);
        // Width and height are compared as one pair so a failure prints both.
        EXPECT_EQ(std::pair(image->width(), image->height()), std::pair(c.layerWidth, c.layerHeight));
        controller.reset();
        container->viewContext()->reset();
    }
}

// Case one duplicates the top layer of orders 1, 2, 3, so the copy takes order 4; case two
// duplicates the bottom of orders 1 and 2, so the copy goes midway at 1.5. Either way it sits at
// index source + 1.
TEST_F(ControllerEvents, ADuplicateGoesJustAboveItsSourceWithCopiedImagesAndSettingsAndStaysUnselected) {
    struct Case {
        std::vector<double> orders;
        std::size_t source;
        double copyOrder;
        bool masked;
    };
    const Case cases[] = {{{1, 2, 3}, 2, 4, true}, {{1, 2}, 0, 1.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyOrder);
        editor = FakeEditorScreen::make();
        auto model = storedProject(static_cast<int>(c.orders.size()));
        for (std::size_t i = 0; i < c.orders.size(); ++i) {
            model->layers()[i]->layerOrder()->setOrder(c.orders[i]);
        }
        auto source = model->layers()[c.source];
        // The source gets a displacement image, a transform, in one case a mask, settings in all
        // three groups and a lock, so every copied attribute is checked against a non-default
        // value.
        source->setDisplaceImage(patternImage(6, 6, 8));
        source->setTransform(quorbel::graphics::AffineTransform::translation(5, 6));
        if (c.masked) {
            source->setMaskImage(patternImage(6, 6, 9));
        }
        source->adjustmentSettings()->setHue(0.4f);
        source->mixSettings()->setFill(true);
        source->mixSettings()->setErase(false);
        source->mixSettings()->setFeather(0.15f);
        source->animateSettings()->setSpeed(0.85f);
        source->setLocked(true);
        open(model);
        // Duplicate acts on the selected layer, chosen here through the panel.
        post(AppNotification::UI::menuLayerSelect, *source->id());
        post(AppNotification::UI::menuLayerDuplicate);

        auto all = layers();
        ASSERT_EQ(all.size(), c.orders.size() + 1);
        auto copy = all[c.source + 1];
        EXPECT_DOUBLE_EQ(copy->layerOrder()->order(), c.copyOrder);
        EXPECT_NE(copy->id(), source->id());
        // The main picture is shared by pointer, while displacement and mask are new images with
        // the same pixels.
        EXPECT_EQ(copy->image(), source->image());
        ASSERT_TRUE(copy->displaceImage());
        EXPECT_NE(copy->displaceImage(), source->displaceImage());
        EXPECT_TRUE(samePixels(*copy->displaceImage(), *source->displaceImage()));
        if (c.masked) {
            ASSERT_TRUE(copy->maskImage());
            EXPECT_NE(copy->maskImage(), source->maskImage());
            EXPECT_TRUE(samePixels(*copy->maskImage(), *source->maskImage()));
        } else {
            EXPECT_FALSE(copy->maskImage());
        }
        EXPECT_EQ(copy->transform(), source->transform());
        EXPECT_FLOAT_EQ(copy->adjustmentSettings()->hue(), 0.4f);
        EXPECT_TRUE(copy->mixSettings()->fill());
        EXPECT_FALSE(copy->mixSettings()->erase());
        EXPECT_FLOAT_EQ(copy->mixSettings()->feather(), 0.15f);
        EXPECT_FLOAT_EQ(copy->animateSettings()->speed(), 0.85f);
        EXPECT_FALSE(copy->locked()) << "lock and visibility start at their defaults";
        // The source stays selected, and the canvas gets a node for the copy.
        EXPECT_EQ(controller->selectedLayer, source);
        EXPECT_TRUE(canvas().hasLayerModel(*copy->id()));
        controller.reset();
        container->viewContext()->reset();
    }
}

// For both stroke kinds, a stroke for a deleted layer records nothing, and a stroke for A is
// stored on A and undone from A even though B is selected when it arrives.
TEST_F(ControllerEvents, AStrokeLandsOnThePaintedLayerWhicheverIsSelectedWhenItArrives) {
    // A is painted; B is selected in the panel before the read-back arrives. A stroke on a layer deleted
    // meanwhile stores nothing anywhere.
    struct Kind {
        const char* name;
        // read picks the mask or the displacement getter, so the same steps cover both stroke
        // kinds.
        std::function<ImagePtr(const LayerМО&)> read;
    };
    const Kind kinds[] = {
        {AppNotification::Canvas::endDrawingMask, [](const LayerМО& layer) { return layer.maskImage(); }},
        {AppNotification::Canvas::endDrawingDisplace,
         [](const LayerМО& layer) { return layer.displaceImage(); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        editor = FakeEditorScreen::make();
        auto model = storedProject(3);
        model->layers()[1]->setMaskImage(patternImage(5, 5, 3));
        model->layers()[1]->setDisplaceImage(patternImage(5, 5, 4));
        open(model);
        auto a = layerAt(0), b = layerAt(1), gone = layerAt(2);
        const auto bBefore = kind.read(*b);
        // Deletes the third layer through the panel before its stroke's read-back arrives.
        post(AppNotification::UI::menuLayerSelect, *gone->id());
        post(AppNotification::UI::menuLayerDelete);
        const auto stepsBefore = undoSteps();
        post(kind.name, StrokeImage{*gone->id(), patternImage(8, 6, 20)});
        EXPECT_EQ(undoSteps(), stepsBefore) << "the painted layer has gone";

        post(AppNotification::UI::menuLayerSelect, *b->id());
        const auto stroke = patternImage(8, 6, 21);
        // The StrokeImage's id, not the selection, names the layer that receives the pixels.
        post(kind.name, StrokeImage{*a->id(), stroke});
        ASSERT_TRUE(kind.read(*a));
        EXPECT_TRUE(samePixels(*kind.read(*a), *stroke));
        EXPECT_EQ(kind.read(*b), bBefore) << "the selected layer keeps its own";
        EXPECT_EQ(controller->selectedLayer, b);
        post(AppNotification::UI::editorUndo);
        // A had no image of this kind before the stroke, so undoing the stroke leaves it empty.
        EXPECT_FALSE(kind.read(*a)) << "its undo step is A's";
        EXPECT_EQ(kind.read(*b), bBefore);
        controller.reset();
        container->viewContext()->reset();
    }
}

} // namespace
