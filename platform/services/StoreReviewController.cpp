/*
 * Counts review requests in a process-wide atomic and appends one JSON line per request. A mutex
 * guards the optional test path override and its reset.
 */
#include "platform/services/StoreReviewController.h"

#include "platform/foundation/Paths.h"
#include "platform/services/JsonLinesLog.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quorbel::services {

namespace {

struct Recorder {
    std::mutex mutex;
    std::atomic<std::uint64_t> count{0};
    std::optional<std::filesystem::path> logFileOverride;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

} // namespace

std::filesystem::path StoreReviewController::logFile() {
    std::lock_guard lock(recorder().mutex);
    return recorder().logFileOverride
               ? *recorder().logFileOverride
               : foundation::paths::applicationSupportDirectory() / "store-review.jsonl";
}

void StoreReviewController::requestReview() {
    // Counted before the write, so the count rises even when the line cannot be written.
    ++recorder().count;
    using namespace std::chrono;
    const nlohmann::json line = {{"type", "requestReview"},
                                 {"time", duration<double>(system_clock::now().time_since_epoch()).count()}};
    // Built on the path current at this call, so an override set by resetForTesting takes effect
    // on the next request.
    JsonLinesLog log(logFile());
    (void)log.append(line.dump());
}

std::uint64_t StoreReviewController::requestCount() {
    return recorder().count.load();
}

void StoreReviewController::resetForTesting(std::optional<std::filesystem::path> logFile) {
    std::lock_guard lock(recorder().mutex);
    recorder().count = 0;
    // The count and the override are reset together under the lock that logFile also takes.
    recorder().logFileOverride = std::move(logFile);
}

} // namespace quorbel::services
