/*
 * Builds the address for one page of latest or searched photos, fetches it with the access key
 * sent in a header, and turns the JSON answer into UnsplashPhoto values. fetch is the entry point.
 * It checks the address, starts the transfer and routes every outcome except cancellation through
 * a single delivery on the main queue. parse and photoFrom do the decoding entry by entry, and
 * parse can be called without a transfer.
 */
#include "ImageSources/UnsplashRequest.h"

#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/StockSearch.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/JSONSerialization.h"
#include "platform/net/URL.h"
#include "platform/net/URLComponents.h"

using namespace quorbel;

namespace {

// An entry without a string id, or whose size fails the plausibility check, is dropped. Missing
// "urls" or "user" objects just leave those parts empty.
std::optional<UnsplashPhoto> photoFrom(const nlohmann::json& entry) {
    namespace J = net::JSONSerialization;
    auto identifier = J::string(entry, "id");
    auto width = J::integer(entry, "width");
    auto height = J::integer(entry, "height");
    if (!identifier || !isPlausibleStockImageSize(width, height))
        return std::nullopt;
    UnsplashPhoto photo{*identifier, {static_cast<double>(*width), static_cast<double>(*height)}, {}, {}};
    if (auto urls = entry.find("urls"); urls != entry.end()) {
        // Only these five keys are read. A key that is absent or not a string leaves that size
        // without an address.
        const std::pair<const char*, UnsplashPhotoSize> sizes[] = {{"raw", UnsplashPhotoSize::raw},
                                                                   {"full", UnsplashPhotoSize::full},
                                                                   {"regular", UnsplashPhotoSize::regular},
                                                                   {"small", UnsplashPhotoSize::small},
                                                                   {"thumb", UnsplashPhotoSize::thumb}};
        for (const auto& [key, size] : sizes)
            if (auto url = J::string(*urls, key))
                photo.urls[size] = *url;
    }
    if (auto user = entry.find("user"); user != entry.end()) {
        photo.user.username = J::string(*user, "username").value_or("");
        photo.user.name = J::string(*user, "name").value_or("");
    }
    return photo;
}

} // namespace

std::shared_ptr<UnsplashRequest> UnsplashRequest::make(std::string apiURL, std::string accessKey,
                                                       std::string query) {
    return std::shared_ptr<UnsplashRequest>(
        new UnsplashRequest(std::move(apiURL), std::move(accessKey), std::move(query)));
}

std::string UnsplashRequest::address() const {
    // Both forms ask for 30 photos, matching kPageSize, so parse's cap cuts nothing from a
    // well-formed page. The query is percent-encoded as a query value.
    if (query_.empty())
        return apiURL_ + "/photos?per_page=30";
    return apiURL_ + "/search/photos?query=" + net::percentEncodeQueryValue(query_) + "&per_page=30";
}

std::optional<std::vector<UnsplashPhoto>> UnsplashRequest::parse(const net::Data& data) {
    auto json = net::JSONSerialization::jsonObject(data);
    // Data that is not JSON is a failure, which fetch reports as cannotDecodeContentData. JSON
    // without a list is a success with no photos.
    if (!json)
        return std::nullopt;
    const nlohmann::json* list = json->is_array() ? &*json : net::JSONSerialization::array(*json, "results");
    std::vector<UnsplashPhoto> photos;
    if (!list)
        return photos;
    for (const auto& entry : *list) {
        // The cap counts only kept photos, so skipped entries do not use up the page.
        if (photos.size() == kPageSize)
            break;
        if (auto photo = photoFrom(entry))
            photos.push_back(std::move(*photo));
    }
    return photos;
}

void UnsplashRequest::fetch(Completion completion) {
    // Every outcome goes through the main queue, even the immediate bad-address failure, so the
    // completion never runs inside fetch's own call.
    auto deliver = [completion](std::optional<std::vector<UnsplashPhoto>> photos,
                                std::optional<net::URLError> error) {
        foundation::DispatchQueue::main()->async(
            [completion, photos = std::move(photos), error] { completion(photos, error); });
    };
    auto url = net::URL::make(address());
    if (!url || !url->isHTTP()) {
        deliver(std::nullopt, net::URLError::make(net::URLError::Code::badURL));
        return;
    }
    const auto transfers = ImageSourcesSettings::current().searchTransfers;
    net::URLRequest request(*url, net::URLRequestCachePolicy::useProtocolCachePolicy,
                            transfers.timeoutIntervalForRequest);
    request.allHTTPHeaderFields = {{"Authorization", "Client-ID " + accessKey_}, {"Accept-Version", "v1"}};
    task_ = startStockSearch(
        std::move(request), transfers, [deliver](const auto& data, const auto& response, const auto& error) {
            // A cancelled transfer reports nothing, so a search replaced by a newer one never
            // reaches its completion.
            if (error && error->code == net::URLError::Code::cancelled)
                return;
            if (error)
                return deliver(std::nullopt, error);
            // A missing response or a non-success status counts as a server error, even when a
            // body arrived.
            if (!response || !response->isSuccess())
                return deliver(std::nullopt, net::URLError::make(net::URLError::Code::badServerResponse));
            // A missing body is parsed as empty data instead of being dereferenced.
            static const net::Data nothing;
            auto photos = parse(data ? *data : nothing);
            if (!photos)
                return deliver(std::nullopt,
                               net::URLError::make(net::URLError::Code::cannotDecodeContentData));
            deliver(std::move(photos), std::nullopt);
        });
}

void UnsplashRequest::cancel() {
    // Before fetch, or after a bad-address failure, task_ is empty and cancel does nothing.
    if (task_)
        task_->cancel();
}
