// The undo image cache: ids, the memory limit and overflow to files, the free-space gate, clearing.
#include "ModelTestSupport.h"

#include "Model/ImageCache.h"
#include "tests/foundation/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Reports exactly the required amount, the least the gate accepts, as the first case below shows.
std::optional<std::int64_t> plenty(const std::filesystem::path&) {
    return ImageCache::requiredFreeBytes;
}

TEST(ModelImageCache, LivesInItsOwnFolderUnderTheAppCaches) {
    TempHome home;
    ImageCache cache(plenty);
    EXPECT_TRUE(std::filesystem::is_directory(ImageCache::basePath()));
    EXPECT_EQ(ImageCache::basePath().filename(), "undo_cache");
    EXPECT_EQ(ImageCache::basePath().string().rfind(home.path().string(), 0), 0u);
}

TEST(ModelImageCache, FreeSpaceGateAndNothingToStore) {
    TempHome home;
    // The exact threshold enables the cache, one byte less disables it, and an unknown amount
    // disables it too. A disabled cache answers every store with -1, while an enabled one starts
    // ids at 1.
    const std::pair<std::optional<std::int64_t>, bool> cases[] = {{ImageCache::requiredFreeBytes, true},
                                                                  {ImageCache::requiredFreeBytes - 1, false},
                                                                  {std::nullopt, false}};
    for (auto [available, enabled] : cases) {
        ImageCache cache([&](const std::filesystem::path&) { return available; });
        EXPECT_EQ(cache.isEnabled, enabled);
        EXPECT_EQ(cache.store(patternImage(4, 4, 1)), enabled ? 1 : -1);
    }
    ImageCache cache(plenty);
    // A null image gets -1 without using up an id: imageID stays 0 and the next store still gets
    // 1.
    EXPECT_EQ(cache.store(nullptr), -1);
    EXPECT_EQ(cache.imageID, 0);
    EXPECT_EQ(cache.store(patternImage(4, 4, 1)), 1);
    EXPECT_EQ(cache.image(-1), nullptr);
    EXPECT_EQ(cache.image(42), nullptr);
}

// Six stores get ids 1 to 6. Memory holds five, so the oldest, id 1, goes to a file named by its
// id, with one success line printed.
TEST(ModelImageCache, FiveInMemoryTheRestOnDisk) {
    TempHome home;
    ImageCache cache(plenty);
    std::vector<std::shared_ptr<const quorbel::graphics::Image>> images;
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 6; ++i) {
        images.push_back(patternImage(8, 6, i));
        EXPECT_EQ(cache.store(images.back()), i);
    }
    EXPECT_EQ(cache.memoryEntryCountForTesting(), 5u);
    EXPECT_EQ(cache.diskEntriesForTesting(), std::set<int>{1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "write successful\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(ImageCache::basePath() / "1"));

    for (int i = 1; i <= 6; ++i) {
        auto image = cache.image(i);
        ASSERT_TRUE(image) << i;
        EXPECT_TRUE(samePixels(*image, *images[i - 1])) << i;
    }
    // A file entry can be read again and again, but a memory entry is handed out once. The loop
    // above already took id 2, so it is gone.
    EXPECT_TRUE(cache.image(1));  // on disk: again and again
    EXPECT_FALSE(cache.image(2)); // from memory: only once
}

// With eight stores, ids 1 to 3 spill to files. They must exist once the cache is destroyed at the
// end of this scope.
TEST(ModelImageCache, QueuedWritesFinishBeforeTheCacheGoes) {
    TempHome home;
    {
        ImageCache cache(plenty);
        testing::internal::CaptureStdout();
        for (int i = 1; i <= 8; ++i) {
            cache.store(patternImage(64, 64, i));
        }
    }
    // The printed write messages are collected and thrown away.
    testing::internal::GetCapturedStdout();
    for (int id : {1, 2, 3}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(ImageCache::basePath() / std::to_string(id))) << id;
    }
}

TEST(ModelImageCache, AnInstanceOnAnotherDataFolderNeitherClearsNorOverwritesTheUndoImages) {
    quorbel::foundation::testing::TemporaryHome home;
    // Each variable that could decide the base path is cleared except XDG_DATA_HOME, so switching
    // it moves the cache folder between the two instances.
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("HOME", home.path().string());
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        home.setVariable(name, std::nullopt);
    auto useDataFolder = [&](const char* name) {
        home.setVariable("XDG_DATA_HOME", (home.path() / name).string());
    };
    testing::internal::CaptureStdout();
    useDataFolder("first");
    ImageCache first(plenty);
    std::vector<std::shared_ptr<const quorbel::graphics::Image>> images;
    for (int i = 1; i <= 6; ++i) {
        images.push_back(patternImage(8, 6, i));
        first.store(images.back());
    }
    // Waits until image 1 is written before the data folder is switched.
    first.waitForPendingWork(); // the first image is on disk
    {
        useDataFolder("second"); // another instance starts, edits and closes its project
        ImageCache::clear();
        ImageCache second(plenty);
        for (int i = 1; i <= 6; ++i)
            second.store(patternImage(8, 6, 10 + i));
        second.waitForPendingWork();
        ImageCache::clear();
    }
    useDataFolder("first");
    testing::internal::GetCapturedStdout();
    // Even after the second instance stored six images and cleared twice in its own folder, id 1
    // still reads back with the first instance's pixels.
    const auto image = first.image(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, *images[0]));
}

TEST(ModelImageCache, ClearRemovesTheFolderAndReportsAMissingOne) {
    TempHome home;
    { ImageCache cache(plenty); }
    testing::internal::CaptureStdout();
    // A folder that exists is removed, and the fixed message is printed.
    ImageCache::clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "image cache cleared\n");
    EXPECT_FALSE(std::filesystem::exists(ImageCache::basePath()));

    testing::internal::CaptureStdout();
    // A second clear finds no folder. It prints some other, non-empty line and leaves nothing
    // behind.
    ImageCache::clear();
    auto line = testing::internal::GetCapturedStdout();
    EXPECT_NE(line, "image cache cleared\n");
    EXPECT_FALSE(line.empty());
    EXPECT_FALSE(std::filesystem::exists(ImageCache::basePath()));
}

} // namespace
