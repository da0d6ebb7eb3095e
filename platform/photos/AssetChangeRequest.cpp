/*
 * Builds asset creation requests inside the change transaction registered on the calling thread:
 * the per-thread pointer decides whether a request is made, and each one made is appended to that
 * transaction's list, which shares ownership of it.
 */
#include "platform/photos/AssetChangeRequest.h"

#include "platform/photos/ChangeTransaction.h"

namespace quorbel::photos {

namespace detail {
ChangeTransaction*& currentTransaction() {
    // One slot per thread, so a change block on one thread does not see another thread's
    // transaction.
    thread_local ChangeTransaction* transaction = nullptr;
    return transaction;
}
} // namespace detail

std::shared_ptr<AssetCreationRequest> AssetCreationRequest::creationRequestForAsset() {
    detail::ChangeTransaction* transaction = detail::currentTransaction();
    if (!transaction)
        return nullptr;
    std::shared_ptr<AssetCreationRequest> request(new AssetCreationRequest());
    transaction->requests.push_back(request);
    return request;
}

std::shared_ptr<AssetCreationRequest>
AssetCreationRequest::creationRequestForAssetFromVideo(const std::filesystem::path& fileURL) {
    auto request = creationRequestForAsset();
    // A refused request stays nullptr and gets no resource.
    if (request)
        request->addResource(AssetResourceType::video, fileURL);
    return request;
}

void AssetCreationRequest::addResource(AssetResourceType type, const std::filesystem::path& fileURL,
                                       const AssetResourceCreationOptions&) {
    resources_.push_back(AssetResource{type, fileURL});
}

} // namespace quorbel::photos
