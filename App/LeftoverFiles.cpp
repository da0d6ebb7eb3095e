#include "App/LeftoverFiles.h"

#include "Editor/Export/VideoGenerator.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/foundation/Timer.h"
#include "platform/net/DownloadFileName.h"
#include "platform/photos/LibraryPlacement.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

void removeUnfinishedLibraryCopies() {
    quorbel::photos::removeUnfinishedCopies(quorbel::photos::PhotoLibrary::shared()->folder());
}

} // namespace

bool isLeftoverFileName(const std::string& name) {
    return VideoGenerator::isRunFileName(name) || quorbel::net::isDownloadFileName(name);
}

void removeLeftoverFiles(const std::filesystem::path& temporaryFolder) {
    (void)quorbel::foundation::TemporaryFolder::runAlone(temporaryFolder, [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder, error)) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored) && isLeftoverFileName(entry.path().filename().string()))
                std::filesystem::remove(entry.path(), ignored);
        }
    });
    removeUnfinishedLibraryCopies();
    // A copy cut off by a kill just before this start is too young to be told from one that runs: it is
    // looked at again once it is old enough (a few seconds later than that, for the file times' rounding).
    // The temporary folder is not: from now on its files are this run's own.
    const double secondLook =
        std::chrono::duration<double>(quorbel::photos::kUnfinishedCopyMinimumAge).count() + 5;
    quorbel::foundation::Timer::scheduledTimer(
        secondLook, false, [](quorbel::foundation::Timer&) { removeUnfinishedLibraryCopies(); });
}
