/*
 * Holds the helpers that both stock pickers share: the size check that parsing uses to filter
 * hits, the start of a one-transfer session, and the grey failure line and the notice for photos
 * that cannot be downloaded.
 */
#include "ImageSources/StockSearch.h"

#include "platform/foundation/Localization.h"
#include "platform/net/URL.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/AlertController.h"

using namespace quorbel;

namespace {
// This is the largest side in pixels accepted for a stock hit.
constexpr std::int64_t kLongestPictureSide = 100'000;
}

bool isPlausibleStockImageSize(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    const auto plausible = [](std::optional<std::int64_t> side) {
        // For example, 6000×4000 passes, while 0×480, a missing width, or 200000×1000 fails.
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

std::shared_ptr<ui::Label> makeStockSearchMessageLabel() {
    auto label = std::make_shared<ui::Label>();
    label->setTextAlignment(ui::TextAlignment::center);
    label->setTextColor(ui::Color::systemGray());
    label->setHidden(true);
    return label;
}

std::string stockSearchFailureText() {
    return foundation::localized("Photos could not be loaded.", "stock-photo picker failure");
}

bool isDownloadableStockAddress(const std::optional<std::string>& address) {
    if (!address)
        return false;
    auto url = net::URL::make(*address);
    // The address must parse, use an HTTP scheme, and name a host; a missing address fails at
    // once.
    return url && url->isHTTP() && !url->host().empty();
}

std::shared_ptr<ui::AlertController> undownloadableStockPhotoNotice() {
    return ui::AlertController::makeNotice(
        foundation::localized("This photo cannot be downloaded", "stock pick with a bad address"),
        foundation::localized("The service gave it no web address. Pick another photo.",
                              "stock pick with a bad address"));
}
