/*
 * Tests the photo library end to end on real files. Each test gets a fresh folder under the test
 * output, and the fixture builds movies and stills in its exports folder, then adds them through
 * change blocks. The authorize and change helpers turn the library's callbacks into blocking
 * calls, so each check runs after the library has answered. The tests cover the persisted
 * authorization answer, naming of added files, refusal of broken or mismatched resources with
 * nothing left behind, cleanup of copies left by an interrupted placement, and the order and
 * limits of folder scans.
 */
#include "MovieTestSupport.h"

#include "platform/foundation/Paths.h"
#include "platform/graphics/ExifWriter.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/photos/LibraryPlacement.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/foundation/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace quorbel::photos {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Content identifiers that link a live photo's still to its movie. The second one differs, so a
// pair can be made to mismatch.
constexpr const char* kIdentifier = "9A3C6F0B-1E2D-4C5B-8A7F-6E5D4C3B2A10";
constexpr const char* kOtherIdentifier = "11111111-2222-4333-8444-555555555555";

using media::testing::readFile;
using media::testing::writeFile;

// Returns the file names in a folder, sorted. With the error_code overload, a missing folder gives
// an empty list instead of throwing, which the tests rely on before anything has been added.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PhotosLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder named after it, cleared first so files from an earlier run
        // cannot change the result.
        root_ = std::filesystem::path(QUORBEL_TEST_OUTPUT) / "photos" / info->name();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "exports");
        // Both the library folder and the file that keeps the authorization answer live under the
        // test's folder.
        library_ = PhotoLibrary::make({root_ / "Library", root_ / "support" / "authorization"});
    }

    std::shared_ptr<PhotoLibrary> library_;
    std::filesystem::path root_;

    std::filesystem::path exports() const { return root_ / "exports"; }
    std::filesystem::path libraryFolder() const { return root_ / "Library"; }

    // Installs a prompt that answers with `granted`, then blocks until requestAuthorization
    // reports a status.
    AuthorizationStatus authorize(bool granted = true) {
        library_->setAuthorizationPrompt([granted](auto answer) { answer(granted); });
        std::promise<AuthorizationStatus> result;
        library_->requestAuthorization([&](AuthorizationStatus status) { result.set_value(status); });
        return result.get_future().get();
    }

    // Blocks until the completion runs. After 60 seconds without an answer, the result is a
    // failure with invalidRequest, so a hang shows up as a failed check rather than a stuck test.
    std::pair<bool, std::optional<PhotoLibraryError>> change(std::function<void()> block) {
        std::promise<std::pair<bool, std::optional<PhotoLibraryError>>> result;
        library_->performChanges(std::move(block), [&](bool success, std::optional<PhotoLibraryError> error) {
            result.set_value({success, std::move(error)});
        });
        auto future = result.get_future();
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            return {false, PhotoLibraryError{PhotoLibraryError::Code::invalidRequest, "no answer"}};
        return future.get();
    }

    // A movie of the export's kind; with an identifier it is a live photo's movie.
    std::filesystem::path makeMovie(const std::string& name, std::optional<std::string> identifier) const {
        // A small size and few frames keep the exports quick to write.
        media::testing::MovieRequest request;
        request.path = exports() / name;
        request.width = 64;
        request.height = 48;
        request.frameCount = 10;
        request.liveIdentifier = std::move(identifier);
        EXPECT_EQ(media::testing::writeMovie(request).status, media::AssetWriter::Status::completed);
        return request.path;
    }

    std::filesystem::path makeStill(const std::string& name, const std::string& identifier) const {
        const auto image = graphics::Image::filled(64, 48, graphics::Rgba8{200, 120, 40, 255});
        graphics::AppleMakerNote note;
        // The content identifier in the Apple maker note pairs this still with the movie that
        // carries the same identifier.
        note.entries[graphics::AppleMakerNote::kContentIdentifierKey] = identifier;
        const auto jpeg = graphics::jpegWithMakerApple(*graphics::encodeJPEG(*image, 1.0), note);
        writeFile(exports() / name, *jpeg);
        return exports() / name;
    }

    // Puts both resources into one creation request. Like every request, it has to be made inside
    // a change block.
    static void addLivePhoto(const std::filesystem::path& movie, const std::filesystem::path& still) {
        const auto request = AssetCreationRequest::creationRequestForAsset();
        const AssetResourceCreationOptions options;
        request->addResource(AssetResourceType::pairedVideo, movie, options);
        request->addResource(AssetResourceType::photo, still, options);
    }
};

TEST_F(PhotosLibrary, AuthorisationIsAskedOnceAndTheAnswerPersists) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        // Removing the support folder drops the persisted answer, so each pass starts at
        // notDetermined.
        std::filesystem::remove_all(root_ / "support");
        library_ = PhotoLibrary::make({libraryFolder(), root_ / "support" / "authorization"});
        EXPECT_EQ(library_->authorizationStatus(), AuthorizationStatus::notDetermined);
        const AuthorizationStatus expected =
            granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        EXPECT_EQ(authorize(granted), expected);

        // Asking again, or in a later run, does not show the question again.
        int asked = 0;
        // This prompt would give the opposite answer, so a second asking would show in both the
        // status and the counter.
        library_->setAuthorizationPrompt([&](auto answer) {
            ++asked;
            answer(!granted);
        });
        std::promise<AuthorizationStatus> again;
        library_->requestAuthorization([&](AuthorizationStatus s) { again.set_value(s); });
        EXPECT_EQ(again.get_future().get(), expected);
        EXPECT_EQ(asked, 0);
        // A new instance over the same authorization file must read the stored answer.
        const auto nextRun = PhotoLibrary::make({libraryFolder(), root_ / "support" / "authorization"});
        EXPECT_EQ(nextRun->authorizationStatus(), expected);
    }
}

TEST_F(PhotosLibrary, ChangesWithoutAccessFailAndAddNothing) {
    const auto movie = makeMovie("plain.mov", std::nullopt);
    // The change must fail with accessDenied both before any prompt and after a denial.
    for (const bool asked : {false, true}) {
        if (asked)
            authorize(false);
        const auto [success, error] =
            change([&] { AssetChangeRequest::creationRequestForAssetFromVideo(movie); });
        EXPECT_FALSE(success);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, PhotoLibraryError::Code::accessDenied);
        EXPECT_TRUE(namesIn(libraryFolder()).empty());
    }
}

TEST_F(PhotosLibrary, AddsVideosAndLivePhotosUnderOneBaseName) {
    authorize();
    const auto video = makeMovie("clip.mov", std::nullopt);
    const auto movie = makeMovie(std::string(kIdentifier) + ".mov", kIdentifier);
    const auto still = makeStill(std::string(kIdentifier) + ".jpg", kIdentifier);

    EXPECT_TRUE(change([&] { AssetChangeRequest::creationRequestForAssetFromVideo(video); }).first);
    EXPECT_TRUE(change([&] { addLivePhoto(movie, still); }).first);
    EXPECT_TRUE(change([&] { addLivePhoto(movie, still); }).first); // the same pair again: a new base name
    const std::string id = kIdentifier;
    // The names are sorted. The second pair gets " 2" on its base name and sorts first, because a
    // space comes before a dot. The plain video keeps its export name.
    EXPECT_EQ(namesIn(libraryFolder()),
              (std::vector<std::string>{id + " 2.jpg", id + " 2.mov", id + ".jpg", id + ".mov", "clip.mov"}));
    // The library must hold byte-identical copies of the exports.
    EXPECT_EQ(readFile(libraryFolder() / (id + ".mov")), readFile(movie));
    EXPECT_EQ(readFile(libraryFolder() / (id + ".jpg")), readFile(still));
    EXPECT_TRUE(std::filesystem::exists(movie)); // the exports stay for the caller to remove
}

TEST_F(PhotosLibrary, RequestsWithBrokenOrMismatchedFilesFailInsteadOfReportingSuccess) {
    authorize();
    const auto movie = makeMovie("live.mov", kIdentifier);
    const auto plainMovie = makeMovie("plain.mov", std::nullopt);
    const auto still = makeStill("still.jpg", kIdentifier);
    const auto otherStill = makeStill("other.jpg", kOtherIdentifier);
    Bytes truncated = readFile(movie);
    truncated.resize(truncated.size() - 100);
    writeFile(exports() / "truncated.mov", truncated);
    writeFile(exports() / "text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'});
    const auto corrupted =
        std::filesystem::path(QUORBEL_FIXTURES_DIR) / "photos" / "invalid" / "corrupted.jpg";
    ASSERT_TRUE(std::filesystem::is_regular_file(corrupted)) << "fixture missing: " << corrupted;

    using Code = PhotoLibraryError::Code;
    // Each case runs as one change block. The library must refuse it with the given code and leave
    // its folder empty.
    const struct {
        const char* name;
        std::function<void()> changes;
        Code code;
    } cases[] = {
        {"identifiers differ", [&] { addLivePhoto(movie, otherStill); }, Code::identifierMismatch},
        {"movie without live metadata", [&] { addLivePhoto(plainMovie, still); }, Code::invalidResource},
        {"missing still", [&] { addLivePhoto(movie, exports() / "absent.jpg"); }, Code::missingFile},
        {"truncated movie", [&] { addLivePhoto(exports() / "truncated.mov", still); }, Code::invalidResource},
        {"video that is a photo", [&] { AssetChangeRequest::creationRequestForAssetFromVideo(still); },
         Code::invalidResource},
        {"photo that is text", [&] { addLivePhoto(movie, exports() / "text.jpg"); }, Code::invalidResource},
        {"corrupted photo",
         [&] {
             AssetCreationRequest::creationRequestForAsset()->addResource(AssetResourceType::photo,
                                                                          corrupted);
         },
         Code::invalidResource},
        {"movie without its still",
         [&] {
             AssetCreationRequest::creationRequestForAsset()->addResource(AssetResourceType::pairedVideo,
                                                                          movie);
         },
         Code::invalidRequest},
        {"no resources", [] { AssetCreationRequest::creationRequestForAsset(); }, Code::invalidRequest},
        {"no request", [] {}, Code::invalidRequest},
        // One bad asset spoils the whole change: the good one is not added either.
        {"good and bad together",
         [&] {
             AssetChangeRequest::creationRequestForAssetFromVideo(plainMovie);
             addLivePhoto(movie, otherStill);
         },
         Code::identifierMismatch},
    };
    // The cases share one library, so an empty folder after each case also shows that no earlier
    // case left files behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [success, error] = change(c.changes);
        EXPECT_FALSE(success);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(error->localizedDescription.empty());
        EXPECT_TRUE(namesIn(libraryFolder()).empty());
    }
}

TEST_F(PhotosLibrary, AFailedRenameLeavesNeitherFileOfThePair) {
    authorize();
    const auto movie = makeMovie("pair.mov", kIdentifier);
    const auto still = makeStill("pair.jpg", kIdentifier);
    // The hook is asked before each rename, and returning false makes that rename fail. Index 0
    // fails the first file of the pair; index 1 fails the second after the first was already
    // placed, so that first file must be taken back too.
    for (const std::size_t failing : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(failing);
        library_->setRenameHookForTesting([failing](std::size_t index) { return index != failing; });
        const auto [success, error] = change([&] { addLivePhoto(movie, still); });
        EXPECT_FALSE(success);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, PhotoLibraryError::Code::writeFailed);
        EXPECT_TRUE(namesIn(libraryFolder()).empty()); // no final file, no temporary copy
    }
    // A null hook restores normal renames, and the same pair then goes in under its export names.
    library_->setRenameHookForTesting(nullptr);
    EXPECT_TRUE(change([&] { addLivePhoto(movie, still); }).first);
    EXPECT_EQ(namesIn(libraryFolder()), (std::vector<std::string>{"pair.jpg", "pair.mov"}));
}

TEST_F(PhotosLibrary, CopiesACutOffRunLeftAreRemovedButNotOnesStillBeingMade) {
    authorize();
    const auto movie = makeMovie("pair.mov", kIdentifier);
    const auto still = makeStill("pair.jpg", kIdentifier);
    // Backdating unfinished copies by two hours makes them old enough that age alone would not
    // keep them.
    auto ageUnfinishedCopies = [&] {
        for (const auto& name : namesIn(libraryFolder()))
            if (isUnfinishedCopyName(name))
                std::filesystem::last_write_time(libraryFolder() / name,
                                                 std::filesystem::file_time_type::clock::now() -
                                                     std::chrono::hours(2));
    };
    // Another instance starts while this one places a pair: even copies that look old stay.
    std::vector<std::string> duringPlacement;
    // At index 0, both temporary copies exist and neither has been renamed yet. A cleanup run at
    // that moment must still leave both, so two names are recorded.
    library_->setRenameHookForTesting([&](std::size_t index) {
        if (index == 0) {
            ageUnfinishedCopies();
            removeUnfinishedCopies(libraryFolder());
            duringPlacement = namesIn(libraryFolder());
        }
        return true;
    });
    ASSERT_TRUE(change([&] { addLivePhoto(movie, still); }).first);
    EXPECT_EQ(duringPlacement.size(), 2u);
    EXPECT_EQ(namesIn(libraryFolder()), (std::vector<std::string>{"pair.jpg", "pair.mov"}));

    // What a kill during placement leaves, and what only looks like it.
    const std::string id = "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D";
    // The expected results give the cleanup rule. A file is removed only if it has a leading dot,
    // a non-empty base with a media extension, then ".part-" and an uppercase identifier with
    // nothing after it, and it is an hour old. A copy five seconds old, a lowercase identifier, a
    // .txt extension, a missing dot, an empty base, a trailing suffix or a short number all stay.
    const struct {
        std::string name;
        int ageSeconds;
        bool removed;
    } files[] = {
        {"." + std::string(kIdentifier) + ".mov.part-" + id, 3600, true},
        {"." + std::string(kIdentifier) + ".jpg.part-" + id, 3600, true},
        {".pair 2.png.part-" + id, 3600, true},
        {".pair.mov.part-" + id, 5, false}, // a copy that may just have begun
        {".pair.mov.part-1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d", 3600, false},
        {".pair.txt.part-" + id, 3600, false},
        {"pair.mov.part-" + id, 3600, false},
        {"..mov.part-" + id, 3600, false},
        {".pair.mov.part-" + id + ".keep", 3600, false},
        {".pair.mov.part-1", 3600, false},
    };
    for (const auto& f : files) {
        writeFile(libraryFolder() / f.name, Bytes{1, 2, 3});
        std::filesystem::last_write_time(libraryFolder() / f.name,
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::seconds(f.ageSeconds));
    }
    // Run after the pair was placed, the cleanup must also leave the finished files alone.
    removeUnfinishedCopies(libraryFolder());
    for (const auto& f : files)
        EXPECT_EQ(std::filesystem::exists(libraryFolder() / f.name), !f.removed) << f.name;
    EXPECT_TRUE(std::filesystem::exists(libraryFolder() / "pair.mov"));
}

TEST_F(PhotosLibrary, RequestsOutsideAChangeBlockAreRefused) {
    // Without an enclosing change block, both factories return null, which is why the helpers only
    // call them inside change.
    EXPECT_EQ(AssetCreationRequest::creationRequestForAsset(), nullptr);
    EXPECT_EQ(AssetChangeRequest::creationRequestForAssetFromVideo(exports() / "x.mov"), nullptr);
}

// Only image extensions are listed, matched regardless of case, newest first by modification time:
// new at 10 seconds, middle at 100, old at 300. The movie, text, hidden and unfinished files are
// left out.
TEST_F(PhotosLibrary, ListsTheFoldersImagesNewestFirst) {
    std::filesystem::create_directories(libraryFolder());
    const auto now = std::filesystem::file_time_type::clock::now();
    const struct {
        const char* name;
        int ageSeconds;
    } files[] = {{"old.jpg", 300}, {"new.PNG", 10},    {"middle.jpeg", 100}, {"clip.mov", 1},
                 {"notes.txt", 1}, {".hidden.jpg", 1}, {".x.jpg.part-1", 1}};
    for (const auto& f : files) {
        writeFile(libraryFolder() / f.name, Bytes{1, 2, 3});
        std::filesystem::last_write_time(libraryFolder() / f.name, now - std::chrono::seconds(f.ageSeconds));
    }
    std::vector<std::string> listed;
    for (const auto& image : library_->images())
        listed.push_back(image.path.filename().string());
    EXPECT_EQ(listed, (std::vector<std::string>{"new.PNG", "middle.jpeg", "old.jpg"}));
}

// Files under `root` at the given relative paths, each `ageSeconds` old.
struct AgedFile {
    const char* path;
    int ageSeconds;
};
// Parent folders are created as needed, so paths may name nested folders.
void writeAged(const std::filesystem::path& root, std::initializer_list<AgedFile> files) {
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& f : files) {
        std::filesystem::create_directories((root / f.path).parent_path());
        writeFile(root / f.path, Bytes{1, 2, 3});
        std::filesystem::last_write_time(root / f.path, now - std::chrono::seconds(f.ageSeconds));
    }
}

std::vector<std::string> relativePaths(const std::vector<LibraryImage>& images,
                                       const std::filesystem::path& root) {
    std::vector<std::string> paths;
    for (const auto& image : images)
        paths.push_back(image.path.lexically_relative(root).string());
    return paths;
}

TEST_F(PhotosLibrary, ThePicturesFolderIsListedWithItsSubfoldersAndExportsGoToQuorbelInIt) {
    foundation::testing::TemporaryHome home;
    const auto pictures = foundation::paths::picturesDirectory();
    // Hidden folders and the text file must be skipped. The rest, including the Quorbel subfolder,
    // are listed newest first: sea at 10 seconds, export at 20, cat at 30, beach at 50.
    writeAged(pictures, {{"beach.jpg", 50},
                         {"2024/summer/sea.JPG", 10},
                         {"2024/cat.png", 30},
                         {"Quorbel/export.jpg", 20},
                         {".thumbnails/small.jpg", 1},
                         {"2024/.trash/gone.jpg", 1},
                         {"2024/readme.txt", 1}});
    // This link back to the pictures folder forms a cycle. The listing below expects each picture
    // once, so the scan must not follow it into duplicates.
    std::filesystem::create_directory_symlink(pictures, pictures / "2024" / "loop");

    library_ = PhotoLibrary::make(PhotoLibrary::defaultConfiguration());
    // The default configuration puts the library's own folder, where additions go, at Quorbel
    // inside the pictures folder.
    EXPECT_EQ(library_->folder(), pictures / "Quorbel");
    EXPECT_EQ(
        relativePaths(library_->images(), pictures),
        (std::vector<std::string>{"2024/summer/sea.JPG", "Quorbel/export.jpg", "2024/cat.png", "beach.jpg"}));

    ASSERT_EQ(authorize(), AuthorizationStatus::authorized);
    const auto movie = makeMovie("clip.mov", std::nullopt);
    const auto [ok, error] = change([&] { AssetChangeRequest::creationRequestForAssetFromVideo(movie); });
    ASSERT_TRUE(ok) << (error ? error->localizedDescription : "");
    // The added video must land next to the export that is already there.
    EXPECT_EQ(namesIn(pictures / "Quorbel"), (std::vector<std::string>{"clip.mov", "export.jpg"}));
}

TEST_F(PhotosLibrary, TheScanStopsAtItsDepthAndEntryLimits) {
    const auto root = root_ / "pictures";
    writeAged(root, {{"top.jpg", 40}, {"a/one.jpg", 30}, {"a/b/two.jpg", 20}, {"a/b/c/three.jpg", 10}});
    // Depth 0 lists only the root's files, and depth 2 reaches a/b but not a/b/c.
    const struct {
        LibraryScanLimits limits;
        std::vector<std::string> listed;
    } cases[] = {
        {{0, 100}, {"top.jpg"}},
        {{2, 100}, {"a/b/two.jpg", "a/one.jpg", "top.jpg"}},
        {{9, 100}, {"a/b/c/three.jpg", "a/b/two.jpg", "a/one.jpg", "top.jpg"}},
        // Breadth first: the root's two entries, then a/'s; the deeper folders are never opened.
        {{9, 4}, {"a/one.jpg", "top.jpg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativePaths(scanLibraryImages(root, c.limits), root), c.listed)
            << "depth " << c.limits.maxDepth << ", entries " << c.limits.maxEntries;

    // A folder far larger than the entry limit is cut short.
    std::filesystem::create_directories(root / "many");
    // Puts 300 files in one folder against a limit of 100. With a limit of 1000, the scan sees all
    // 300 plus the four earlier pictures, 304 in total, since depth 4 reaches a/b/c.
    for (int i = 0; i < 300; ++i)
        writeFile(root / "many" / ("p" + std::to_string(i) + ".jpg"), Bytes{1});
    EXPECT_LE(scanLibraryImages(root, {4, 100}).size(), 100u);
    EXPECT_EQ(scanLibraryImages(root, {4, 1000}).size(), 304u);
}

} // namespace
} // namespace quorbel::photos
