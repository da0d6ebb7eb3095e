#pragma once

#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"

#include <cstdint>
#include <memory>
#include <optional>

// What the two stock services' searches share: how they are sent and what makes a hit believable.

// Whether a hit's declared pixel size can be a picture: both sides whole, positive and no longer than any
// camera or panorama makes them. Other hits would give the grid cells without height or of absurd length.
bool isPlausibleStockImageSize(std::optional<std::int64_t> width, std::optional<std::int64_t> height);

// Starts `request` on a session of its own with `transfers`; the completion runs on that session's queue.
// The task is returned so a replaced search can be cancelled; none when no task could be made.
std::shared_ptr<quorbel::net::URLSessionDataTask>
startStockSearch(quorbel::net::URLRequest request, const quorbel::net::URLSessionConfiguration& transfers,
                 quorbel::net::URLSession::DataCompletion completion);
