// The "Projects" store: entity classes, defaults of a new layer, layer membership, delete rules, the orphan
// purge at load, the image transformer, stored images and transforms, and a store that cannot be loaded.
#include "ModelTestSupport.h"

#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "Model/UIImageTransformer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace modeltest;
using quorbel::store::FetchRequest;
using ImageRef = std::shared_ptr<const quorbel::graphics::Image>;

namespace {

// Fixture that also counts rows straight from the store file, so a test can check what reached the
// disk apart from the context.
class ModelProjectStore : public ProjectsContainerTest {
protected:
    std::filesystem::path file = home.path() / "Projects.sqlite";

    // Returns the count as the text rawQuery gives, so tests compare against strings such as "1".
    std::string count(const char* table) {
        return rawQuery(file, std::string("SELECT COUNT(*) FROM ") + table);
    }
    // Builds a project through ProjectModel and keeps only its record; the temporary model goes
    // away, but the record stays in the context.
    std::shared_ptr<ProjectМО> project() {
        return ProjectModel(container, CropTemplate::free, nullptr, 100, 100).projectMO;
    }
};

TEST_F(ModelProjectStore, EntitiesMapToTheirCyrillicNamedClasses) {
    auto model = ProjectsStore::managedObjectModel();
    for (const char* entity :
         {"Project", "Layer", "LayerOrder", "AdjustmentSettings", "AnimateSettings", "MixSettings"}) {
        // Each entity's class name is the entity name followed by the same fixed suffix, written
        // here as UTF-8 bytes.
        EXPECT_EQ(model->entity(entity)->managedObjectClassName(), std::string(entity) + "\xD0\x9C\xD0\x9E");
    }
    auto p = project();
    auto layer = p->addLayer(patternImage(4, 4, 1));
    ASSERT_TRUE(layer);
    // Before any save, the fetches give the pending objects with their classes.
    auto projects = context->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0], p);
    auto layers = context->fetchObjects<LayerМО>(LayerМО::fetchRequest());
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0], layer);
    // The fetched layer is still marked as pending insertion, so the fetch included unsaved
    // objects.
    EXPECT_TRUE(layers[0]->isInserted());
}

TEST_F(ModelProjectStore, ANewLayerStartsVisibleUnlockedAndNeutral) {
    // Run on a new layer and again after reading it back from the file, so every default must
    // survive the round trip.
    auto check = [](const std::shared_ptr<LayerМО>& l) {
        EXPECT_TRUE(l->visible());
        EXPECT_FALSE(l->locked());
        EXPECT_FALSE(l->transform());
        EXPECT_FALSE(l->maskImage());
        EXPECT_FALSE(l->displaceImage());
        auto adjust = l->adjustmentSettings();
        auto animate = l->animateSettings();
        auto mix = l->mixSettings();
        ASSERT_TRUE(adjust && animate && mix);
        EXPECT_EQ(adjust->blending(), 0);
        EXPECT_EQ(adjust->opacity(), 1.0f);
        EXPECT_EQ(adjust->hue(), 0.0f);
        // Neutral colour: the displayed values are 0 on −100...100.
        auto options = adjust->menuViewModel();
        for (const char* key : {"brightness", "contrast", "saturation"}) {
            EXPECT_EQ(options->option(key)->value(), 0) << key;
        }
        // Each pair of brush modes starts with exactly one of the two on.
        EXPECT_NE(mix->erase(), mix->fill());
        EXPECT_NE(animate->animate(), animate->stop());
        EXPECT_GT(mix->opacity(), 0.0f);
        EXPECT_GT(animate->strength(), 0.0f);
        // Brush values are stored normalised to the range 0...1.
        for (float v :
             {mix->brushSize(), mix->feather(), animate->brushSize(), animate->feather(), animate->speed()}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
        // Each settings object points back to the layer that owns it.
        EXPECT_EQ(adjust->layer(), l);
        EXPECT_EQ(mix->layer(), l);
        EXPECT_EQ(animate->layer(), l);
    };
    {
        SCOPED_TRACE("in memory");
        // createLayer gives a layer outside the project's list, yet it is still saved, as the
        // single stored layer shows.
        check(project()->createLayer(patternImage(4, 4, 1)));
    }
    ASSERT_FALSE(context->save());
    context->reset();
    auto stored = context->fetchObjects<LayerМО>(LayerМО::fetchRequest());
    ASSERT_EQ(stored.size(), 1u);
    SCOPED_TRACE("from the file");
    check(stored[0]);
}

TEST_F(ModelProjectStore, RemovingALayerKeepsItAndSavesWithoutAProject) {
    auto p = project();
    auto layer = p->addLayer(patternImage(4, 4, 1));
    auto record = layer->layerOrder();
    EXPECT_EQ(record->project(), p);
    ASSERT_FALSE(context->save());

    // Removing the order record only unlinks it; nothing is deleted, so the layer and its settings
    // stay.
    p->removeLayersObject(record);
    EXPECT_EQ(record->project(), nullptr);
    EXPECT_TRUE(p->layers().empty());
    EXPECT_FALSE(record->isDeleted() || layer->isDeleted() || layer->mixSettings()->isDeleted());
    // Saving succeeds with the record unlinked because a record's project is optional.
    EXPECT_FALSE(context->save()); // the record's project is optional

    p->addLayersObject(record); // an undo puts the same record back
    EXPECT_EQ(p->layers(), std::vector<std::shared_ptr<LayerOrderМО>>{record});
    EXPECT_FALSE(context->save());
}

TEST_F(ModelProjectStore, DeletingAProjectDeletesItsLayersAndTheirSettings) {
    auto doomed = project();
    doomed->addLayer(patternImage(4, 4, 1));
    doomed->addLayer(patternImage(4, 4, 2));
    auto kept = project();
    kept->addLayer(patternImage(4, 4, 3));
    ASSERT_FALSE(context->save());

    // Deleting a project removes its order records, layers and each layer's three settings
    // objects; the kept project's single layer leaves one row per table.
    context->deleteObject(doomed);
    ASSERT_FALSE(context->save());
    for (const char* table :
         {"Layer", "LayerOrder", "AdjustmentSettings", "AnimateSettings", "MixSettings"}) {
        EXPECT_EQ(count(table), "1") << table;
    }
    EXPECT_EQ(count("Project"), "1");
}

TEST_F(ModelProjectStore, LayersLeftOutsideEveryProjectArePurgedAtTheNextLoad) {
    auto p = project();
    p->addLayer(patternImage(4, 4, 1));
    auto removed = p->addLayer(patternImage(4, 4, 2));
    // Unlinking one layer does not delete it, so two layer rows are written by the save.
    p->removeLayersObject(removed->layerOrder());
    ASSERT_FALSE(context->save());
    EXPECT_EQ(count("Layer"), "2");

    // Loading the store again purges the layer left outside every project, leaving one row in each
    // layer-related table.
    auto reopened = projectsContainer(home.path());
    for (const char* table :
         {"Layer", "LayerOrder", "AdjustmentSettings", "AnimateSettings", "MixSettings"}) {
        EXPECT_EQ(count(table), "1") << table;
    }
    auto projects = reopened->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->layers().size(), 1u);
}

TEST_F(ModelProjectStore, ImageTransformerPassesImagesAndNothingElse) {
    // Looked up by name; two lookups give the same transformer object.
    auto transformer = quorbel::store::ValueTransformer::valueTransformer("UIImageTransformer");
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer, quorbel::store::ValueTransformer::valueTransformer("UIImageTransformer"));
    EXPECT_TRUE(transformer->allowsReverseTransformation());
    EXPECT_EQ(transformer->transformedValueClass(), typeid(ImageRef));
    ImageRef image = patternImage(2, 2, 0);
    // Both directions behave alike: an image passes through unchanged, and anything else,
    // including an empty any or a null image, gives an empty any.
    for (bool reverse : {false, true}) {
        auto apply = [&](const std::any& v) {
            return reverse ? transformer->reverseTransformedValue(v) : transformer->transformedValue(v);
        };
        EXPECT_EQ(std::any_cast<ImageRef>(apply(image)), image);
        EXPECT_FALSE(apply(std::string("text")).has_value());
        EXPECT_FALSE(apply(42).has_value());
        EXPECT_FALSE(apply(std::any()).has_value());
        EXPECT_FALSE(apply(ImageRef()).has_value());
    }
}

TEST_F(ModelProjectStore, ImagesAndTransformsSurviveTheFile) {
    auto p = project();
    auto mask = patternImage(33, 17, 5);
    auto layer = p->addLayer(patternImage(20, 10, 1));
    layer->setMaskImage(mask);
    // Fractional and negative components, so a lossy stored transform would not compare equal.
    const quorbel::graphics::AffineTransform t{0.5, -0.25, 0.125, 2, 10.5, -3.75};
    layer->setTransform(t);
    // A preview on the project checks that project images are stored as well.
    p->setPreview(patternImage(8, 8, 7));
    ASSERT_FALSE(context->save());
    context->reset();

    auto stored = context->fetchObjects<LayerМО>(LayerМО::fetchRequest());
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0]->maskImage());
    EXPECT_TRUE(samePixels(*stored[0]->maskImage(), *mask));
    EXPECT_EQ(stored[0]->transform(), t);
    EXPECT_FALSE(stored[0]->displaceImage());
    EXPECT_TRUE(stored[0]->layerOrder()->project()->preview());

    stored[0]->setMaskImage(nullptr); // clearing is stored as absence
    stored[0]->setTransform(std::nullopt);
    ASSERT_FALSE(context->save());
    context->reset();
    stored = context->fetchObjects<LayerМО>(LayerМО::fetchRequest());
    EXPECT_FALSE(stored[0]->maskImage());
    EXPECT_FALSE(stored[0]->transform());
}

// Reads until read returns 0, which happens once every write end of the pipe is closed, or an
// error.
std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(ModelProjectStoreLoad, AnUnusableStoreIsLoggedAndEndsTheProcessLeavingTheFileAlone) {
    TempHome home;
    auto file = home.path() / "Projects.sqlite";
    // 5000 bytes that are not a database, so loading the store fails.
    const std::string garbage(5000, 'g');
    std::ofstream(file, std::ios::binary) << garbage;

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The load runs in a child process because its default error handler ends the process it runs
    // in.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's stdout goes into the pipe so the parent can read the logged line.
        dup2(out[1], STDOUT_FILENO);
        auto container = ProjectsStore::makeContainer();
        container->persistentStoreDescriptions().front().url = file;
        ProjectsStore::loadStores(*container); // the default handler ends the process
        _exit(0);                              // not reached
    }
    // Closing the parent's write end lets readAll see end of file once the child exits.
    close(out[1]);
    auto output = readAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE);
    // The logged line starts with "Unresolved error Error Domain=" and contains a list of details
    // marked by ", [\"".
    EXPECT_EQ(output.rfind("Unresolved error Error Domain=", 0), 0u) << output;
    EXPECT_NE(output.find(", [\""), std::string::npos) << output;
    // The file must be byte-for-byte as written, so the failed load neither replaced nor changed
    // it.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), garbage);
}

TEST(ModelProjectStoreLoad, InMemoryContainerHoldsProjectsUntilItGoes) {
    auto container = ProjectsStore::makeInMemoryContainer();
    // The in-memory container is already loaded when made.
    ASSERT_TRUE(container->isLoaded());
    ProjectModel model(container, CropTemplate::r1_1, patternImage(4, 4, 2), 64, 64);
    EXPECT_TRUE(model.save());
    // After the reset the project is fetched back from the in-memory store, which keeps it as long
    // as the container lives.
    container->viewContext()->reset();
    auto projects = container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest());
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(ProjectModel(container, projects[0]).layers().size(), 1u);
}

TEST(ModelProjectStoreLoad, TheFatalHandlerIsInjectable) {
    TempHome home;
    std::ofstream(home.path() / "Projects.sqlite") << "not a database, not at all";
    auto container = ProjectsStore::makeContainer();
    container->persistentStoreDescriptions().front().url = home.path() / "Projects.sqlite";
    std::optional<quorbel::store::StoreError> seen;
    testing::internal::CaptureStdout();
    // With a handler given, loadStores returns false and calls that handler instead of ending the
    // process, still printing the unresolved error line.
    EXPECT_FALSE(ProjectsStore::loadStores(*container, [&](const auto& e) { seen = e; }));
    auto line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(seen);
    EXPECT_EQ(line, ProjectsStore::unresolvedErrorLine(*seen) + "\n");
    EXPECT_EQ(seen->code, quorbel::store::StoreError::notADatabase);
}

} // namespace
