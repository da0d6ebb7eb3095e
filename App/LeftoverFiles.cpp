#include "App/LeftoverFiles.h"

#include "Editor/Export/VideoGenerator.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/net/DownloadFileName.h"
#include "platform/photos/LibraryPlacement.h"
#include "platform/photos/PhotoLibrary.h"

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
    quorbel::photos::removeUnfinishedCopies(quorbel::photos::PhotoLibrary::shared()->folder());
}
