// ProjectModel: new and opened projects, layer order, lookup, saving; the layers panel's view model.
#include "ModelTestSupport.h"

#include "Model/LayersViewModel.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "platform/store/SQLiteStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace modeltest;
using quorbel::foundation::UUID;

namespace {

// Fixture over the shared projects container; its helpers build models on that container, so a
// save or reset in a test covers every model it made.
class ModelProjectModel : public ProjectsContainerTest {
protected:
    // A 1080 by 1920 free-crop project with no starting image, so it starts with no layers, as the
    // first test shows for a null image.
    std::unique_ptr<ProjectModel> blank() {
        return std::make_unique<ProjectModel>(container, CropTemplate::free, nullptr, 1080, 1920);
    }
    // Layers with the given orders, made in that sequence.
    std::unique_ptr<ProjectModel> withOrders(std::initializer_list<double> orders) {
        // Each added layer gets a 2x2 pattern image and then has its order overwritten, so the
        // given values, not creation order, decide the stack; e.g. {1, 2.5, 2} lists as 1, 2, 2.5.
        auto model = blank();
        for (double order : orders) {
            model->projectMO->addLayer(patternImage(2, 2, 0))->layerOrder()->setOrder(order);
        }
        return model;
    }
    // Reads orders in the sequence layers() returns them, so comparing against a sorted vector
    // checks that the list runs bottom first.
    static std::vector<double> ordersOf(const ProjectModel& model) {
        std::vector<double> orders;
        for (const auto& layer : model.layers()) {
            orders.push_back(layer->layerOrder()->order());
        }
        return orders;
    }
};

TEST_F(ModelProjectModel, ANewProjectStoresWholeCanvasPixelsTemplateDatesAndAFirstLayer) {
    // Taken before construction so the created date can be bounded from below.
    auto before = quorbel::foundation::Date::now();
    // Fractional sizes 300.7 by 200.2 check that only the whole part is stored, and the 3x3 image
    // gives the project one starting layer.
    ProjectModel model(container, CropTemplate::lw7p_8p, patternImage(3, 3, 1), 300.7, 200.2);
    auto p = model.projectMO;
    EXPECT_TRUE(model.isNew);
    EXPECT_TRUE(p->id());
    EXPECT_EQ(p->canvasWidth(), 300);
    EXPECT_EQ(p->canvasHeight(), 200);
    // The stored template value for this crop template is checked as a raw number.
    EXPECT_EQ(p->template_(), 112);
    ASSERT_TRUE(p->dateCreated() && p->dateLastOpened() && p->dateLastUpdate());
    EXPECT_GE(*p->dateCreated(), before);
    ASSERT_EQ(model.layers().size(), 1u);
    EXPECT_EQ(model.layers()[0]->layerOrder()->order(), 1.0);

    // With a null image no layer is made, and the original crop template stores 0.
    ProjectModel blankModel(container, CropTemplate::original, nullptr, 10, 10);
    EXPECT_TRUE(blankModel.layers().empty());
    EXPECT_EQ(blankModel.projectMO->template_(), 0);

    // Opening the same project record gives a model that is not new and lists the same layer
    // objects.
    ProjectModel opened(container, p);
    EXPECT_FALSE(opened.isNew);
    EXPECT_EQ(opened.layers(), model.layers());
}

// canvasSide keeps the whole part (300.7 gives 300), caps anything above 32767 at 32767, and turns
// anything below 1, including NaN and negative infinity, into 1.
TEST(ModelCanvasSide, ConversionKeepsTheWholePartWithinSixteenBits) {
    const std::pair<double, int> cases[] = {
        {300.7, 300},
        {1.0, 1},
        {32767.9, 32767},
        {40000, 32767},
        {1e300, 32767},
        {0.4, 1},
        {-5, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {-std::numeric_limits<double>::infinity(), 1},
    };
    for (auto [pixels, expected] : cases) {
        EXPECT_EQ(ProjectModel::canvasSide(pixels), expected) << pixels;
    }
}

TEST_F(ModelProjectModel, NewLayersGoOnTop) {
    auto model = withOrders({1, 2.5, 2});
    // With orders 1, 2.5 and 2 the highest is 2.5, so the new layer gets 3.5, one above the top;
    // on a project with no layers it gets 1.0.
    EXPECT_EQ(model->projectMO->createLayer(nullptr)->layerOrder()->order(), 3.5);
    EXPECT_EQ(blank()->projectMO->createLayer(nullptr)->layerOrder()->order(), 1.0);
    EXPECT_EQ(ordersOf(*model), (std::vector<double>{1, 2, 2.5})); // createLayer left the project unchanged
}

TEST_F(ModelProjectModel, LayersListBottomFirstSkippingRecordsWithoutALayer) {
    // An order record that holds no layer is added at 1.5 and must not appear, leaving 1, 2, 3.
    auto model = withOrders({3, 1, 2});
    auto empty = LayerOrderМО::make(context);
    empty->setOrder(1.5);
    model->projectMO->addLayersObject(empty);
    EXPECT_EQ(ordersOf(*model), (std::vector<double>{1, 2, 3}));

    // Equal orders: the same sequence every time, here and in the panel's view model, before and after a
    // save.
    auto tied = withOrders({5, 5, 5, 5});
    // Collects layer ids in list order; each id is dereferenced, so every layer here must have
    // one.
    auto sequence = [](const std::vector<std::shared_ptr<LayerМО>>& layers) {
        std::vector<UUID> ids;
        for (const auto& l : layers) {
            ids.push_back(*l->id());
        }
        return ids;
    };
    auto first = sequence(tied->layers());
    std::vector<UUID> panel;
    // The panel's sortedLayers must break the tie the same way ProjectModel::layers does.
    for (const auto& entry : tied->projectMO->layersViewModel()->sortedLayers()) {
        panel.push_back(entry->id);
    }
    EXPECT_EQ(panel, first);
    // context->save() gives an empty result when it succeeds, so ASSERT_FALSE asserts the save
    // worked; ProjectModel::save instead returns true on success.
    ASSERT_FALSE(context->save());
    // Resetting drops the in-memory objects, so the fetch reads the records back from the file.
    context->reset();
    auto projects = context->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    for (const auto& p : projects) {
        ProjectModel reopened(container, p);
        // The file holds both projects from this test; the first lists three layers, so only the
        // tied one has four.
        if (reopened.layers().size() == 4) {
            EXPECT_EQ(sequence(reopened.layers()), first);
        }
    }
}

// Lookup compares optional ids, so a layer whose id was cleared matches a nullopt query.
TEST_F(ModelProjectModel, LayerByIdTreatsTwoAbsentIdsAsEqual) {
    auto model = withOrders({1, 2});
    auto second = model->layers()[1];
    EXPECT_EQ(model->layer(second->id()), second);
    EXPECT_EQ(model->layer(std::nullopt), nullptr);
    // A freshly made UUID matches neither layer.
    EXPECT_EQ(model->layer(UUID()), nullptr);
    second->setId(std::nullopt);
    EXPECT_EQ(model->layer(std::nullopt), second);
}

TEST_F(ModelProjectModel, SaveStampsTheDateOnlyWhenThereIsSomethingToSave) {
    auto model = withOrders({1});
    ASSERT_TRUE(model->save());
    auto stamped = *model->projectMO->dateLastUpdate();
    // With nothing pending, save still reports success and leaves the stamp as it was.
    EXPECT_TRUE(model->save()); // nothing changed
    EXPECT_EQ(*model->projectMO->dateLastUpdate(), stamped);

    model->layers()[0]->setVisible(false);
    EXPECT_TRUE(model->save());
    // GE rather than GT because the clock may not have moved between the two saves.
    EXPECT_GE(*model->projectMO->dateLastUpdate(), stamped);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(ModelProjectModel, AFailedSaveReportsAndKeepsTheChanges) {
    auto model = withOrders({1});
    ASSERT_TRUE(model->save());
    // A trigger makes every update of a Layer row abort, so the next save fails after the first
    // insert already succeeded.
    ASSERT_TRUE(
        context->store()
            ->database()
            .exec("CREATE TRIGGER refuse BEFORE UPDATE ON Layer BEGIN SELECT RAISE(ABORT, 'full'); END")
            .ok());
    model->layers()[0]->setLocked(true);

    // ProjectModel::save reports a failure on stdout, beginning with "ERROR!" on its own line.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(model->save());
    auto output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("ERROR!\n", 0), 0u) << output;
    // More than one character must follow the header, so some description of the error is printed
    // too.
    EXPECT_GT(output.size(), std::string("ERROR!\n").size() + 1);
    // The failed save keeps the edit pending, so a later save can write it once the trigger is
    // gone.
    EXPECT_TRUE(context->hasChanges());

    ASSERT_TRUE(context->store()->database().exec("DROP TRIGGER refuse").ok());
    EXPECT_TRUE(model->save());
    // Reads the file directly to confirm the retried save reached the disk.
    EXPECT_EQ(rawQuery(home.path() / "Projects.sqlite", "SELECT locked FROM Layer"), "1");
}

TEST_F(ModelProjectModel, OpeningReadsEveryLayerImageAsSavedWithoutChangingAnything) {
    // Three layers: one with all three images, one with a picture only, one whose mask was cleared.
    auto model = blank();
    std::vector<std::shared_ptr<const quorbel::graphics::Image>> images;
    for (int i = 0; i < 6; ++i) {
        // Six pattern images of widths 7 to 12, each with its own pattern, so every image slot can
        // be told apart.
        images.push_back(patternImage(7 + i, 5, i));
    }
    auto full = model->projectMO->addLayer(images[0]);
    full->setMaskImage(images[1]);
    full->setDisplaceImage(images[2]);
    model->projectMO->addLayer(images[3]);
    auto cleared = model->projectMO->addLayer(images[4]);
    cleared->setMaskImage(images[5]);
    ASSERT_TRUE(model->save());
    // Clearing a saved mask and saving again checks that the absence is stored rather than the
    // earlier image.
    cleared->setMaskImage(nullptr);
    ASSERT_TRUE(model->save());
    context->reset();

    auto projects = context->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ASSERT_EQ(projects.size(), 1u);
    ProjectModel opened(container, projects[0]);
    // Opening must not mark anything changed, for example by writing the images it reads back into
    // the records.
    EXPECT_FALSE(context->hasChanges());
    const auto layers = opened.layers();
    ASSERT_EQ(layers.size(), 3u);
    // Expected slots per layer, in the order picture, mask, displace; null where none was set or
    // the mask was cleared.
    const std::shared_ptr<const quorbel::graphics::Image> expected[3][3] = {
        {images[0], images[1], images[2]}, {images[3], nullptr, nullptr}, {images[4], nullptr, nullptr}};
    for (int i = 0; i < 3; ++i) {
        const std::shared_ptr<const quorbel::graphics::Image> got[3] = {
            layers[i]->image(), layers[i]->maskImage(), layers[i]->displaceImage()};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "layer " << i << " image " << k);
            // Presence must match before pixels are compared; pixels, not pointers, are compared
            // because these images were read back from the file.
            ASSERT_EQ(got[k] != nullptr, expected[i][k] != nullptr);
            if (got[k]) {
                EXPECT_TRUE(samePixels(*got[k], *expected[i][k]));
            }
        }
    }
    // An edit after opening is still seen as one.
    layers[1]->setMaskImage(images[0]);
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(opened.save());
}

TEST_F(ModelProjectModel, LayersViewModelHasOneEntryPerLayerAndNoSelection) {
    auto model = withOrders({1, 2, 3});
    // One layer hidden and another locked, so the flags differ between entries.
    model->layers()[1]->setVisible(false);
    model->layers()[2]->setLocked(true);
    auto viewModel = model->projectMO->layersViewModel();
    EXPECT_EQ(viewModel->layers.size(), 3u);
    EXPECT_FALSE(viewModel->selectedLayerID);
    auto sorted = viewModel->sortedLayers();
    ASSERT_EQ(sorted.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto layer = model->layers()[i];
        EXPECT_EQ(sorted[i]->id, *layer->id());
        // Orders from withOrders are 1, 2, 3, so entry i has order i + 1.
        EXPECT_EQ(sorted[i]->order, double(i + 1));
        EXPECT_EQ(sorted[i]->isVisible, layer->visible());
        EXPECT_EQ(sorted[i]->isLocked, layer->locked());
        // Compared by pointer: the entry holds the layer's own image object.
        EXPECT_EQ(sorted[i]->image, layer->image());
        // Lookup by id returns the same entry object that sortedLayers lists.
        EXPECT_EQ(viewModel->layer(*layer->id()), sorted[i]);
    }
}

TEST(ModelLayersViewModel, DescriptionPrintsTheOrderAsADouble) {
    auto id = *UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Orders print as doubles: whole numbers keep ".0" (2 gives "2.0") and large values use
    // exponent form (1e16 gives "1e+16").
    const std::pair<double, const char*> cases[] = {
        {2, "2.0"}, {2.5, "2.5"}, {0.1, "0.1"}, {-3, "-3.0"}, {1e16, "1e+16"}};
    for (auto [order, text] : cases) {
        // The entry is built with no image; its description uses only the id and the order.
        LayersViewModel::Layer layer(nullptr, id, order, true, false);
        EXPECT_EQ(layer.description(), std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5F -> order:") + text);
    }
}

} // namespace
