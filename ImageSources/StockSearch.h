#pragma once

#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorbel::ui {
class AlertController;
class Label;
} // namespace quorbel::ui

// What the two stock services' searches share: how they are sent and what makes a hit believable.

// Whether a hit's declared pixel size can be a picture: both sides whole, positive and no longer than any
// camera or panorama makes them. Other hits would give the grid cells without height or of absurd length.
bool isPlausibleStockImageSize(std::optional<std::int64_t> width, std::optional<std::int64_t> height);

// Starts `request` on a session of its own with `transfers`; the completion runs on that session's queue.
// The task is returned so a replaced search can be cancelled; none when no task could be made.
std::shared_ptr<quorbel::net::URLSessionDataTask>
startStockSearch(quorbel::net::URLRequest request, const quorbel::net::URLSessionConfiguration& transfers,
                 quorbel::net::URLSession::DataCompletion completion);

// The line both pickers show over an empty grid: grey, centred, hidden until a search fails.
std::shared_ptr<quorbel::ui::Label> makeStockSearchMessageLabel();
std::string stockSearchFailureText();

// Whether a hit's image address is one the downloader fetches (http or https with a host).
bool isDownloadableStockAddress(const std::optional<std::string>& address);
// What a picker says, staying open, when a picked hit's image address is not one.
std::shared_ptr<quorbel::ui::AlertController> undownloadableStockPhotoNotice();
