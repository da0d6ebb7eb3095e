#pragma once

#include "platform/photos/PhotoLibraryTypes.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quorbel::photos {

struct AssetResource {
    AssetResourceType type;
    std::filesystem::path fileURL;
};

// A request, made inside a change block of PhotoLibrary::performChanges, to add one asset. The library
// copies the files when the change block has returned; the request only records them.
class AssetCreationRequest {
public:
    // The request joins the change block running on this thread; outside one it is refused (nullptr) and
    // the transaction, if any, fails.
    static std::shared_ptr<AssetCreationRequest> creationRequestForAsset();
    // A video asset from one movie file.
    static std::shared_ptr<AssetCreationRequest>
    creationRequestForAssetFromVideo(const std::filesystem::path& fileURL);

    void addResource(AssetResourceType type, const std::filesystem::path& fileURL,
                     const AssetResourceCreationOptions& options = {});
    const std::vector<AssetResource>& resources() const { return resources_; }

private:
    AssetCreationRequest() = default;
    std::vector<AssetResource> resources_;
};

// The video creation request's name on the phone platform's base class.
struct AssetChangeRequest {
    static std::shared_ptr<AssetCreationRequest>
    creationRequestForAssetFromVideo(const std::filesystem::path& fileURL) {
        return AssetCreationRequest::creationRequestForAssetFromVideo(fileURL);
    }
};

} // namespace quorbel::photos
