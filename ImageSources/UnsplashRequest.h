#pragma once

#include "ImageSources/UnsplashPhoto.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSessionTask.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One page of the stock-photo service's HTTP API: the latest photos, or a search. The access key goes in
// the "Authorization: Client-ID <key>" header, never in the address and never into a log.
//
// Answers: a JSON list of photos, or an object whose "results" is that list. A photo is an object with
// "id", "width", "height", "urls" {"raw","full","regular","small","thumb"} and "user" {"username","name"};
// entries without an id or a plausible whole-number size are skipped, and one page holds at most what the
// address asks for. A cancelled fetch reports nothing.
class UnsplashRequest : public std::enable_shared_from_this<UnsplashRequest> {
public:
    using Completion = std::function<void(const std::optional<std::vector<UnsplashPhoto>>& photos,
                                          const std::optional<quorbel::net::URLError>& error)>;

    // An empty query asks for the latest photos.
    static std::shared_ptr<UnsplashRequest> make(std::string apiURL, std::string accessKey,
                                                 std::string query);

    const std::string& query() const { return query_; }
    std::string address() const;
    // The answer, on the main thread: photos, or the error (transport, a status outside 2xx, not JSON).
    void fetch(Completion completion);
    // Ends the transfer in flight, if any (a search replaced by a newer one).
    void cancel();

    // Photos of one page at most: what the address asks for.
    static constexpr std::size_t kPageSize = 30;

    static std::optional<std::vector<UnsplashPhoto>> parse(const quorbel::net::Data& data);

protected:
    UnsplashRequest(std::string apiURL, std::string accessKey, std::string query)
        : apiURL_(std::move(apiURL)), accessKey_(std::move(accessKey)), query_(std::move(query)) {}

private:
    std::string apiURL_;
    std::string accessKey_;
    std::string query_;
    std::shared_ptr<quorbel::net::URLSessionDataTask> task_;
};
