#pragma once

#include "ImageSources/ImageSourcesSettings.h"
#include "ImageSources/PixabayImage.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionTask.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PixabayRequest;

// What a search tells the picker, always on the main thread.
class PixabayRequestDelegate {
public:
    virtual ~PixabayRequestDelegate() = default;
    // A fetch starts while the request has no records yet.
    virtual void requestWillFetch(PixabayRequest& request) = 0;
    // `batch` (possibly empty) has been appended to the request's images.
    virtual void requestDidFetch(PixabayRequest& request, const std::vector<PixabayImage>& batch) = 0;
    // The search failed: no connection, a status outside 2xx, or an answer that is not JSON.
    virtual void requestDidFail(const quorbel::net::URLError& error) = 0;
};

// One search of the stock-image service: one page of up to 200 photos for a text. A cancelled search tells
// its delegate nothing.
class PixabayRequest : public std::enable_shared_from_this<PixabayRequest> {
public:
    static std::shared_ptr<PixabayRequest>
    make(const std::string& query, const ImageSourcesSettings& settings = ImageSourcesSettings::current());

    const std::string APIKey;
    const std::string APIURL;
    const std::vector<PixabayImage>& images() const { return images_; }
    bool isFetching() const { return isFetching_; }
    std::weak_ptr<PixabayRequestDelegate> delegate;
    // The search address; none when the settings give no valid address.
    const std::optional<quorbel::net::URL>& url() const { return url_; }

    // Starts the transfer with the settings' search limits; the answer is parsed off the main thread and
    // handed to the main queue. Call on the main thread.
    void fetch();
    // Ends the transfer in flight, if any (a search replaced by a newer one).
    void cancel();

    // Records of one page at most: what the search address asks for.
    static constexpr std::size_t kPageSize = 200;

    // The search address for a text: APIURL "?key=" APIKey "&q=" text "&image_type=photo&per_page=200".
    static std::string searchAddress(const std::string& apiURL, const std::string& apiKey,
                                     const std::string& query);
    // The records of a JSON answer: "hits" elements with a plausible whole-number size, one page at most;
    // none when not JSON.
    static std::optional<std::vector<PixabayImage>> parse(const quorbel::net::Data& data);

protected:
    PixabayRequest(const std::string& query, const ImageSourcesSettings& settings);

private:
    void handleAnswer(const std::optional<quorbel::net::Data>& data,
                      const std::optional<quorbel::net::HTTPURLResponse>& response,
                      const std::optional<quorbel::net::URLError>& error);

    std::vector<PixabayImage> images_;
    bool isFetching_ = false;
    std::optional<quorbel::net::URL> url_;
    quorbel::net::URLSessionConfiguration transfers_;
    std::shared_ptr<quorbel::net::URLSessionDataTask> task_;
};
