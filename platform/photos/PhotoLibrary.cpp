/*
 * Implements the photo library: the cached, file-backed authorisation answer, and change
 * transactions that are checked and then placed on disk. Both requestAuthorization and
 * performChanges run their work on one serial queue, while mutex_ guards the configuration, the
 * cached status, the prompt and the rename hook. commit copies what it needs under the lock and
 * then calls placeAssets without holding it.
 */
#include "platform/photos/PhotoLibrary.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/photos/AssetValidation.h"
#include "platform/photos/ChangeTransaction.h"
#include "platform/photos/LibraryPlacement.h"

#include <fstream>

namespace quorbel::photos {

std::optional<AuthorizationStatus> authorizationStatusFromRaw(int raw) {
    // Only raw values 0 to 4 map to an AuthorizationStatus; anything else gives nullopt.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return AuthorizationStatus(raw);
}

PhotoLibrary::PhotoLibrary(Configuration configuration)
    : configuration_(std::move(configuration)),
      queue_(foundation::DispatchQueue::makeSerial("PhotoLibrary")) {}

PhotoLibrary::Configuration PhotoLibrary::defaultConfiguration() {
    const auto pictures = foundation::paths::picturesDirectory();
    return Configuration{pictures / "Quorbel",
                         foundation::paths::applicationSupportDirectory() / "photo-library-authorization",
                         pictures};
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::make(Configuration configuration) {
    return std::shared_ptr<PhotoLibrary>(new PhotoLibrary(std::move(configuration)));
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
    // Built once, on the first call; initialisation of a function-local static is thread-safe.
    static const std::shared_ptr<PhotoLibrary> library = make(defaultConfiguration());
    return library;
}

std::filesystem::path PhotoLibrary::folder() const {
    std::lock_guard lock(mutex_);
    return configuration_.folder;
}

void PhotoLibrary::setFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    configuration_.folder = std::move(folder);
}

AuthorizationStatus PhotoLibrary::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    // status_ is loaded from the file only on the first call; after that, the cache answers.
    if (!status_) {
        // The file holds the raw value of the answer; anything unreadable counts as not asked yet.
        int raw = -1;
        std::ifstream in(configuration_.authorizationFile);
        in >> raw;
        status_ = authorizationStatusFromRaw(raw).value_or(AuthorizationStatus::notDetermined);
    }
    return *status_;
}

void PhotoLibrary::storeStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
    // Updates the cache and the file under the same lock, so a reader never sees only one of them
    // changed.
    foundation::writeFileAtomically(configuration_.authorizationFile, std::to_string(int(status)) + "\n");
}

void PhotoLibrary::setAuthorizationPrompt(AuthorizationPrompt prompt) {
    std::lock_guard lock(mutex_);
    prompt_ = std::move(prompt);
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    queue_->async([self = shared_from_this(), handler = std::move(handler)] {
        const AuthorizationStatus current = self->authorizationStatus();
        if (current != AuthorizationStatus::notDetermined) {
            if (handler)
                handler(current);
            return;
        }
        AuthorizationPrompt prompt;
        {
            std::lock_guard lock(self->mutex_);
            // The prompt is copied and then called outside the lock, so it may call answer at once
            // or from any thread.
            prompt = self->prompt_;
        }
        auto answer = [self, handler](bool granted) {
            // The answer goes back onto the queue, so the status is stored and the handler runs on
            // the library's queue whatever thread answers.
            self->queue_->async([self, handler, granted] {
                // The first answer counts; a second request while the question was open gets it too.
                if (self->authorizationStatus() == AuthorizationStatus::notDetermined)
                    self->storeStatus(granted ? AuthorizationStatus::authorized
                                              : AuthorizationStatus::denied);
                if (handler)
                    handler(self->authorizationStatus());
            });
        };
        if (prompt)
            prompt(answer);
        else
            answer(true);
    });
}

void PhotoLibrary::performChanges(std::function<void()> changes, Completion completion) {
    queue_->async([self = shared_from_this(), changes = std::move(changes),
                   completion = std::move(completion)] {
        detail::ChangeTransaction transaction;
        // The transaction can be reached only while changes runs; it is reset before the local
        // goes out of scope.
        detail::currentTransaction() = &transaction;
        if (changes)
            changes();
        detail::currentTransaction() = nullptr;

        std::optional<PhotoLibraryError> error;
        const AuthorizationStatus status = self->authorizationStatus();
        // The change block runs before authorisation is checked; without access, no request is
        // committed.
        if (status != AuthorizationStatus::authorized && status != AuthorizationStatus::limited)
            error = PhotoLibraryError{PhotoLibraryError::Code::accessDenied,
                                      "The app is not allowed to add to the photo library."};
        else if (transaction.requests.empty())
            error = PhotoLibraryError{PhotoLibraryError::Code::invalidRequest, "The change made no request."};
        else
            error = self->commit(transaction.requests);
        if (completion)
            completion(!error, error);
    });
}

std::optional<PhotoLibraryError>
PhotoLibrary::commit(const std::vector<std::shared_ptr<AssetCreationRequest>>& requests) {
    std::vector<PlannedAsset> assets;
    for (const auto& request : requests) {
        // Every request is planned before any file is touched, so the first bad request fails the
        // whole change with nothing written.
        auto plan = planAsset(*request);
        if (auto* failure = std::get_if<PhotoLibraryError>(&plan))
            return *failure;
        assets.push_back(std::move(std::get<PlannedAsset>(plan)));
    }
    std::filesystem::path folder;
    std::function<bool(std::size_t)> hook;
    {
        std::lock_guard lock(mutex_);
        folder = configuration_.folder;
        hook = renameHook_;
    }
    // Runs without holding the lock, so folder(), setFolder and status calls do not wait on the
    // file copying.
    return placeAssets(folder, assets, hook);
}

std::filesystem::path PhotoLibrary::photosFolder() const {
    std::lock_guard lock(mutex_);
    // An empty photosFolder falls back to the placement folder.
    return configuration_.photosFolder.empty() ? configuration_.folder : configuration_.photosFolder;
}

std::vector<PhotoLibrary::LibraryImage> PhotoLibrary::images() const {
    return scanLibraryImages(photosFolder());
}

void PhotoLibrary::setRenameHookForTesting(std::function<bool(std::size_t)> hook) {
    std::lock_guard lock(mutex_);
    renameHook_ = std::move(hook);
}

} // namespace quorbel::photos
