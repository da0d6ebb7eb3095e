#pragma once

#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/LibraryScan.h"
#include "platform/photos/PhotoLibraryTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorbel::foundation {
class DispatchQueue;
}

namespace quorbel::photos {

// The photo library is the user's pictures folder ($XDG_PICTURES_DIR, or $QUORBEL_HOME/pictures when that is
// set): the picker lists its photos, subfolders included; what the app adds goes into its folder "Quorbel"
// (or any folder given to setFolder).
//
// - Authorisation is asked once; the answer is kept in a file and holds for later runs.
// - performChanges runs the change block on the library's own serial queue, then checks every file and
//   adds all assets of the transaction or none: files are copied under temporary names inside the folder,
//   then renamed to their final names; any failure removes what was placed. A movie must be a readable
//   QuickTime file with a video track; a live photo's still must be a JPEG whose maker note carries the
//   movie's content identifier, and the movie must carry the still-image time. Otherwise the completion
//   reports failure with an error; it never reports success for a change it did not make.
// - Completions and authorisation answers run on the library's queue, as on the phone platform.
class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
    struct Configuration {
        // Where added assets are placed.
        std::filesystem::path folder;
        std::filesystem::path authorizationFile;
        // The folder whose photos the picker lists, with its subfolders; empty: `folder`.
        std::filesystem::path photosFolder = {};
    };
    using Completion = std::function<void(bool success, std::optional<PhotoLibraryError> error)>;
    // Shows the question to the user and answers granted or not (possibly later, from any thread).
    using AuthorizationPrompt = std::function<void(std::function<void(bool granted)> answer)>;

    static std::shared_ptr<PhotoLibrary> shared();
    static std::shared_ptr<PhotoLibrary> make(Configuration configuration);
    static Configuration defaultConfiguration();

    std::filesystem::path folder() const;
    void setFolder(std::filesystem::path folder);

    AuthorizationStatus authorizationStatus() const;
    // Not determined: asks through the prompt and keeps the answer. Otherwise answers the status at once.
    // The handler runs on the library's queue.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler);
    // Without a prompt the request is granted: the folder belongs to the user, nothing else guards it.
    void setAuthorizationPrompt(AuthorizationPrompt prompt);

    void performChanges(std::function<void()> changes, Completion completion);

    using LibraryImage = photos::LibraryImage;
    // The photos folder's JPEG and PNG files, subfolders included within the scan's limits, newest first
    // (for the image picker).
    std::vector<LibraryImage> images() const;
    std::filesystem::path photosFolder() const;

    // Test seam: called before the rename of each placed file (0, 1, ...); returning false makes that
    // rename fail as the disk would.
    void setRenameHookForTesting(std::function<bool(std::size_t index)> hook);

private:
    explicit PhotoLibrary(Configuration configuration);
    void storeStatus(AuthorizationStatus status);
    std::optional<PhotoLibraryError>
    commit(const std::vector<std::shared_ptr<AssetCreationRequest>>& requests);

    mutable std::mutex mutex_;
    Configuration configuration_;
    mutable std::optional<AuthorizationStatus> status_;
    AuthorizationPrompt prompt_;
    std::function<bool(std::size_t)> renameHook_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
};

} // namespace quorbel::photos
