#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"
#include "platform/store/PersistentContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace modeltest {

// A temporary QUORBEL_HOME for the test's lifetime (removed afterwards), so the app's folders are private.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The "Projects" container with its file in `folder`, loaded through ProjectsStore::loadStores.
std::shared_ptr<quorbel::store::PersistentContainer> projectsContainer(const std::filesystem::path& folder);

// A fixture on a fresh "Projects" container in a temporary home, with its view context.
class ProjectsContainerTest : public ::testing::Test {
protected:
    TempHome home;
    std::shared_ptr<quorbel::store::PersistentContainer> container = projectsContainer(home.path());
    std::shared_ptr<quorbel::store::ManagedObjectContext> context = container->viewContext();
};

// Opaque images: a pattern that depends on `seed`, or every pixel of one colour.
std::shared_ptr<const quorbel::graphics::Image> patternImage(int width, int height, int seed);
bool samePixels(const quorbel::graphics::Image& a, const quorbel::graphics::Image& b);

// Runs `sql` on a separate connection; the first column of the first row as text.
std::string rawQuery(const std::filesystem::path& file, const std::string& sql);

} // namespace modeltest
