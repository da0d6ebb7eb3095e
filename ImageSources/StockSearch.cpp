#include "ImageSources/StockSearch.h"

using namespace quorbel;

namespace {
constexpr std::int64_t kLongestPictureSide = 100'000;
}

bool isPlausibleStockImageSize(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    const auto plausible = [](std::optional<std::int64_t> side) {
        return side && *side > 0 && *side <= kLongestPictureSide;
    };
    return plausible(width) && plausible(height);
}

std::shared_ptr<net::URLSessionDataTask> startStockSearch(net::URLRequest request,
                                                          const net::URLSessionConfiguration& transfers,
                                                          net::URLSession::DataCompletion completion) {
    auto session = net::URLSession::make(transfers);
    auto task = session->dataTask(std::move(request), std::move(completion));
    // The session goes once its one transfer has reported.
    session->finishTasksAndInvalidate();
    if (task)
        task->resume();
    return task;
}
