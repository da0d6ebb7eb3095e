// What the app leaves in its temporary folder: nothing of an export it was quit during, and at start
// nothing that an earlier, cut-off run of it left there, while other files stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "App/LeftoverFiles.h"
#include "AppRunSupport.h"
#include "Editor/Export/ExportViewButton.h"
#include "Editor/Export/ExportViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/photos/LibraryPlacement.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/foundation/TemporaryHome.h"

using namespace quorbel;
using apptest::findButton;

namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename() != foundation::TemporaryFolder::kMarkName)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class QuitDuringExport : public apptest::AppRunTest {
protected:
    QuitDuringExport() : AppRunTest("quit-during-export") {}
};

TEST_F(QuitDuringExport, StopsTheExportAndRemovesItsFilesBeforeTheAppGoes) {
    start();
    auto editor = openBlankProject();
    ASSERT_TRUE(editor);
    tap(findButton(editor->view(), "Export"));
    auto sheet = presented<ExportViewController>();
    ASSERT_TRUE(sheet);
    tap(sheet->tabs[1]); // a live photo: a still and a movie
    tap(sheet->saveButton.lock());
    const auto temporary = foundation::paths::temporaryDirectory();
    ASSERT_TRUE(waitFor([&] { return namesIn(temporary).size() == 2; }, 60)) << "the export is writing";
    sheet.reset();
    editor.reset();

    quit();
    EXPECT_TRUE(namesIn(temporary).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a writer still running would show here
    EXPECT_TRUE(namesIn(temporary).empty());
}

class LeftoverFilesTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::resetAppState(); }
    void TearDown() override { apptest::resetAppState(); }

    void seed(const std::vector<std::string>& names) {
        for (const auto& name : names)
            std::ofstream(temporary / name) << "bytes";
    }
    void launch() {
        auto delegate = AppDelegate::make(apptest::headlessOptions());
        ASSERT_TRUE(delegate->didFinishLaunching(ui::Application::shared()));
    }

    // Another process on the same folder: the way every running instance announces itself.
    struct OtherInstance {
        int descriptor = -1;
        explicit OtherInstance(const std::filesystem::path& folder)
            : descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
        ~OtherInstance() { ::close(descriptor); }
        bool canLock(int operation) const {
            const bool locked = ::flock(descriptor, operation | LOCK_NB) == 0;
            (void)::flock(descriptor, LOCK_UN);
            return locked;
        }
    };

    modeltest::TempHome home;
    std::filesystem::path temporary = foundation::paths::temporaryDirectory();
    const std::vector<std::string> own = {"0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.mov",
                                          "0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.jpg", "download-aB3xY9",
                                          "download-photos"};
    const std::vector<std::string> foreign = {
        "0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.png", // not a kind the app writes
        "0d5c1e9a-3f6b-4c2d-9e8f-1a2b3c4d5e6f.mov", // the app writes upper-case identifiers
        "0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6.mov",  // one digit short
        "holiday.mov",
        "download-aB3xY",   // five characters: not mkstemp's
        "download-aB3xY9a", // seven
        "download-aB3x.9",
        "notes.txt"};
};

TEST_F(LeftoverFilesTest, StartRemovesOnlyTheFilesTheAppNamesItself) {
    seed(own);
    seed(foreign);
    const auto folderNamedLikeAMovie = temporary / "1D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.mov";
    std::filesystem::create_directory(folderNamedLikeAMovie);
    // A copy into the photo library that a kill cut off, beside a picture of the person's own.
    const auto library = photos::PhotoLibrary::shared()->folder();
    std::filesystem::create_directories(library);
    const auto cutOffCopy =
        library / ".0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.mov.part-1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D";
    std::ofstream(cutOffCopy) << "bytes";
    std::filesystem::last_write_time(cutOffCopy,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(library / "beach.mov") << "bytes";
    launch();
    auto expected = foreign;
    expected.push_back(folderNamedLikeAMovie.filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(temporary), expected);
    EXPECT_FALSE(std::filesystem::exists(cutOffCopy));
    EXPECT_TRUE(std::filesystem::exists(library / "beach.mov"));
    std::filesystem::remove(library / "beach.mov");
}

TEST_F(LeftoverFilesTest, ACopyCutOffJustBeforeTheStartGoesOnceOldEnoughWhileTheAppRuns) {
    auto clock =
        std::make_shared<foundation::VirtualClock>(foundation::ClockTime{std::chrono::seconds(1000)});
    foundation::RunLoop::main().setClock(clock);
    const auto library = photos::PhotoLibrary::shared()->folder();
    std::filesystem::create_directories(library);
    // Cut off by a kill a moment ago, and one still being written by another instance (it holds its lock).
    const auto cutOff =
        library / ".0D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.mov.part-1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D";
    const auto running =
        library / ".1D5C1E9A-3F6B-4C2D-9E8F-1A2B3C4D5E6F.jpg.part-2A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D";
    for (const auto& copy : {cutOff, running})
        std::ofstream(copy) << "bytes";
    const int runningCopy = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(runningCopy, LOCK_EX), 0);

    launch();
    EXPECT_TRUE(std::filesystem::exists(cutOff)) << "too young at start to be told from a running copy";
    seed({own[0]}); // an export of this run, under way

    // The minimum age goes by with the app running.
    for (const auto& copy : {cutOff, running})
        std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now() -
                                                   photos::kUnfinishedCopyMinimumAge -
                                                   std::chrono::seconds(30));
    clock->advance(photos::kUnfinishedCopyMinimumAge + std::chrono::seconds(30));
    foundation::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(cutOff)) << "removed without waiting for another start";
    EXPECT_TRUE(std::filesystem::exists(running)) << "a copy that holds its lock is never touched";
    EXPECT_TRUE(std::filesystem::exists(temporary / own[0])) << "this run's own files stay";
    ::close(runningCopy);
    std::filesystem::remove(running);
}

TEST_F(LeftoverFilesTest, WhileAnotherInstanceRunsItsFilesStay) {
    seed(own);
    auto other = std::make_unique<OtherInstance>(temporary);
    ASSERT_EQ(::flock(other->descriptor, LOCK_SH), 0);
    launch();
    auto expected = own;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(temporary), expected);

    other.reset(); // that instance quits: the next start cleans
    launch();
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(LeftoverFilesTest, AfterCleaningTheStartHoldsTheFolderSharedSoOthersCanStart) {
    launch();
    OtherInstance other(temporary);
    EXPECT_TRUE(other.canLock(LOCK_SH)) << "another instance's start would wait for this one to quit";
    EXPECT_FALSE(other.canLock(LOCK_EX)) << "this instance does not announce itself";
}

TEST_F(LeftoverFilesTest, AFolderTheAppDidNotMakeIsNeverCleaned) {
    foundation::testing::TemporaryHome chosen; // a home folder picked by hand, its "tmp" already there
    temporary = chosen.path() / "tmp";
    std::filesystem::create_directory(temporary);
    seed(own);
    ASSERT_EQ(foundation::paths::temporaryDirectory(), temporary);
    launch();
    auto expected = own;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(temporary), expected);
}

} // namespace
