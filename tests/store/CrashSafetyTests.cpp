// A process killed in the middle of a save leaves a sound database holding either the old or the new
// state, never a mix.
#include "StoreTestSupport.h"

#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorbel::store;
using namespace storetest;
using ImageRef = std::shared_ptr<const quorbel::graphics::Image>;

namespace {

constexpr int albumCount = 12;
constexpr int imageSide = 384;

int seedFor(int generation, int album) {
    return generation * 100 + album;
}

// Rewrites every album for `generation` and saves; `onRow` runs after each row written.
bool writeGeneration(const std::filesystem::path& file, int generation,
                     std::function<void(std::size_t)> onRow) {
    auto container = std::make_shared<PersistentContainer>("Test", testModel());
    container->persistentStoreDescriptions().front().url = file;
    bool loaded = true;
    container->loadPersistentStores([&](auto&, const std::optional<StoreError>& e) { loaded = !e; });
    if (!loaded) {
        return false;
    }
    auto context = container->viewContext();
    context->setRowWrittenHandlerForTesting(std::move(onRow));
    auto albums = context->fetch(FetchRequest("Album")).objects;
    for (int i = static_cast<int>(albums.size()); i < albumCount; ++i) {
        albums.push_back(context->insertNewObject("Album"));
    }
    for (int i = 0; i < albumCount; ++i) {
        albums[i]->setValue("title", "gen" + std::to_string(generation));
        albums[i]->setValue("count", std::int64_t{generation});
        albums[i]->setValue("cover", std::any(patternImage(imageSide, imageSide, seedFor(generation, i))));
    }
    return !context->save();
}

// The generation every album holds, or -1 when they disagree or a value does not belong to its generation.
int storedGeneration(const std::filesystem::path& file) {
    if (rawQuery(file, "PRAGMA integrity_check") != "ok") {
        return -2;
    }
    auto container = std::make_shared<PersistentContainer>("Test", testModel());
    container->persistentStoreDescriptions().front().url = file;
    container->loadPersistentStores([](auto&, auto&) {});
    auto albums = container->viewContext()->fetch(FetchRequest("Album")).objects;
    if (albums.size() != albumCount) {
        return -1;
    }
    std::set<std::int64_t> generations;
    for (int i = 0; i < albumCount; ++i) {
        auto generation = albums[i]->integerValue("count");
        generations.insert(generation);
        if (std::get<std::string>(albums[i]->value("title")) != "gen" + std::to_string(generation)) {
            return -1;
        }
        auto cover = albums[i]->transformable<ImageRef>("cover");
        if (!cover || !*cover ||
            !samePixels(**cover, *patternImage(imageSide, imageSide, seedFor(int(generation), i)))) {
            return -1;
        }
    }
    return generations.size() == 1 ? int(*generations.begin()) : -1;
}

// Runs writeGeneration in a child and kills it: after `rowsBeforeKill` rows (stopping it there), or,
// when that is 0, after `delay` of real time wherever the save happens to be.
void killWhileSaving(const std::filesystem::path& file, int generation, std::size_t rowsBeforeKill,
                     std::chrono::milliseconds delay) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        writeGeneration(file, generation, [&](std::size_t rows) {
            if (rowsBeforeKill > 0 && rows == rowsBeforeKill) {
                char byte = 1;
                (void)!write(pipeFds[1], &byte, 1);
                pause();
            }
        });
        _exit(0);
    }
    close(pipeFds[1]);
    if (rowsBeforeKill > 0) {
        char byte = 0;
        ASSERT_EQ(read(pipeFds[0], &byte, 1), 1) << "the child ended before reaching the row";
    } else {
        std::this_thread::sleep_for(delay);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
}

TEST(StoreCrashSafety, KilledMidSaveLeavesTheOldOrTheNewStateNeverAMix) {
    TempDir dir;
    auto file = dir.path() / "crash.sqlite";
    ASSERT_TRUE(writeGeneration(file, 1, {}));
    ASSERT_EQ(storedGeneration(file), 1);

    // Stopped inside the transaction, half of the rows written: the old state must remain.
    killWhileSaving(file, 2, albumCount / 2, {});
    ASSERT_EQ(storedGeneration(file), 1);

    // Killed at moments that fall anywhere in the save, including the commit.
    int generation = storedGeneration(file);
    for (int delayMs : {5, 20, 40, 60, 90, 130, 180, 250}) {
        SCOPED_TRACE(delayMs);
        int next = generation + 1;
        killWhileSaving(file, next, 0, std::chrono::milliseconds(delayMs));
        int found = storedGeneration(file);
        ASSERT_TRUE(found == generation || found == next) << "found " << found;
        generation = found;
    }

    // The file still takes a normal save afterwards.
    ASSERT_TRUE(writeGeneration(file, 99, {}));
    EXPECT_EQ(storedGeneration(file), 99);
}

} // namespace
