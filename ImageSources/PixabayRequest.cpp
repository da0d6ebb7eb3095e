/*
 * Performs one search of the stock service. The constructor builds the search address from the
 * settings' key and URL, and fetch() sends it through startStockSearch. The answer comes back in
 * handleAnswer on the session's queue, where it is checked and parsed. Then, on the main queue,
 * the fetching state is cleared, the parsed records are appended to images(), and the delegate is
 * told. Each request searches one text and keeps its own records.
 */
#include "ImageSources/PixabayRequest.h"

#include "ImageSources/StockSearch.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/JSONSerialization.h"
#include "platform/net/URLComponents.h"

using namespace quorbel;

std::shared_ptr<PixabayRequest> PixabayRequest::make(const std::string& query,
                                                     const ImageSourcesSettings& settings) {
    return std::shared_ptr<PixabayRequest>(new PixabayRequest(query, settings));
}

PixabayRequest::PixabayRequest(const std::string& query, const ImageSourcesSettings& settings)
    : APIKey(settings.pixabayAPIKey), APIURL(settings.pixabayAPIURL),
      url_(net::URL::make(searchAddress(APIURL, APIKey, query))), transfers_(settings.searchTransfers) {}

std::string PixabayRequest::searchAddress(const std::string& apiURL, const std::string& apiKey,
                                          const std::string& query) {
    return apiURL + "?key=" + apiKey + "&q=" + net::percentEncodeQueryValue(query) +
           "&image_type=photo&per_page=200";
}

// Answers that are not JSON fail with nullopt. JSON without a "hits" array succeeds with no
// records, and the picker shows an empty grid without a message.
std::optional<std::vector<PixabayImage>> PixabayRequest::parse(const net::Data& data) {
    auto json = net::JSONSerialization::jsonObject(data);
    if (!json)
        return std::nullopt;
    std::vector<PixabayImage> batch;
    const auto* hits = net::JSONSerialization::array(*json, "hits");
    if (!hits)
        return batch;
    for (const auto& hit : *hits) {
        // Stops at kPageSize records, even if the server sends more hits than the page asked for.
        if (batch.size() == kPageSize)
            break;
        const auto width = net::JSONSerialization::integer(hit, "imageWidth");
        const auto height = net::JSONSerialization::integer(hit, "imageHeight");
        // Hits with a missing, non-positive or overlong side are skipped, so sizeForItem never
        // sees a zero width.
        if (!isPlausibleStockImageSize(width, height))
            continue;
        batch.push_back({net::JSONSerialization::string(hit, "previewURL"),
                         net::JSONSerialization::string(hit, "largeImageURL"),
                         {static_cast<double>(*width), static_cast<double>(*height)}});
    }
    return batch;
}

void PixabayRequest::fetch() {
    // requestWillFetch is sent only while the request has no records, which is what the delegate's
    // spinner expects.
    if (auto d = delegate.lock(); d && images_.empty())
        d->requestWillFetch(*this);
    isFetching_ = true;
    // The completion holds a strong reference, so the request lives until its answer is handled
    // even if the picker has dropped it.
    auto self = shared_from_this();
    auto deliver = [self](const auto& data, const auto& response, const auto& error) {
        self->handleAnswer(data, response, error);
    };
    if (!url_) {
        // A bad address is reported through the same path as a network error, so the delegate gets
        // requestDidFail.
        deliver(std::nullopt, std::nullopt, net::URLError::make(net::URLError::Code::badURL));
        return;
    }
    net::URLRequest request(*url_, net::URLRequestCachePolicy::useProtocolCachePolicy,
                            transfers_.timeoutIntervalForRequest);
    request.httpMethod = "GET";
    task_ = startStockSearch(std::move(request), transfers_, deliver);
}

void PixabayRequest::cancel() {
    if (task_)
        task_->cancel();
}

// Runs on the session's queue (or the main thread for an address that could not be made).
void PixabayRequest::handleAnswer(const std::optional<net::Data>& data,
                                  const std::optional<net::HTTPURLResponse>& response,
                                  const std::optional<net::URLError>& error) {
    auto main = foundation::DispatchQueue::main();
    auto self = shared_from_this();
    // This is queued before any report is queued. So by the time the delegate hears of this
    // request, isFetching() is already false, which requestDidFail in the picker relies on.
    main->async([self] {
        self->isFetching_ = false;
        self->task_.reset();
    });
    // A cancelled transfer reports nothing, so a replaced search cannot clear the current search's
    // spinner or grid.
    if (error && error->code == net::URLError::Code::cancelled)
        return;
    std::optional<net::URLError> failure = error;
    std::optional<std::vector<PixabayImage>> batch;
    // Any status outside the success range fails as badServerResponse before the body is parsed.
    if (!failure && response && !response->isSuccess())
        failure = net::URLError::make(net::URLError::Code::badServerResponse);
    if (!failure) {
        static const net::Data nothing;
        batch = parse(data ? *data : nothing);
        if (!batch)
            failure = net::URLError::make(net::URLError::Code::cannotDecodeContentData);
    }
    if (failure) {
        main->async([self, failure = *failure] {
            if (auto d = self->delegate.lock())
                d->requestDidFail(failure);
        });
        return;
    }
    main->async([self, batch = std::move(*batch)] {
        // The batch is appended before the delegate is called, so images() already includes it
        // there.
        self->images_.insert(self->images_.end(), batch.begin(), batch.end());
        if (auto d = self->delegate.lock())
            d->requestDidFetch(*self, batch);
    });
}
