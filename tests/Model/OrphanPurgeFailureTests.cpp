// A launch whose orphan purge cannot be saved goes on with a clean context, so later saves still work.
#include "ModelTestSupport.h"

#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// The first session leaves in the file a layer taken out of the stack; a false result from save()
// is taken as success throughout.
TEST(ModelOrphanPurge, AFailedPurgeLeavesNothingPendingAndSavesGoOn) {
    TempHome home;
    const auto file = home.path() / "Projects.sqlite";
    {
        auto container = projectsContainer(home.path());
        auto project = ProjectModel(container, CropTemplate::free, nullptr, 100, 100).projectMO;
        auto removed = project->addLayer(patternImage(4, 4, 2));
        project->removeLayersObject(removed->layerOrder());
        ASSERT_FALSE(container->viewContext()->save());
    }
    // The file now refuses to delete stacking records.
    ASSERT_EQ(
        rawQuery(file,
                 "CREATE TRIGGER keep BEFORE DELETE ON LayerOrder BEGIN SELECT RAISE(ABORT, 'kept'); END"),
        "");

    // The purge failure shows only as printed text, so standard output is captured while the
    // container loads.
    testing::internal::CaptureStdout();
    auto container = projectsContainer(home.path());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Orphaned layers were not purged: "), std::string::npos) << output;
    EXPECT_EQ(output.find("Unresolved error"), std::string::npos) << output;
    ASSERT_TRUE(container->isLoaded());
    auto context = container->viewContext();
    // The failed purge's deletions are not left pending in the view context.
    EXPECT_FALSE(context->hasChanges());

    // With the trigger still in place, a new project saves; a count of 2 means the first project
    // kept its row too.
    ProjectModel(container, CropTemplate::free, nullptr, 50, 50);
    EXPECT_FALSE(context->save());
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM Project"), "2");
}

} // namespace
