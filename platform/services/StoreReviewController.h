#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorbel::services {

// The system's review request. There is no store here: each request is recorded (a count, and one JSON
// line in "store-review.jsonl" under the application-support folder) and nothing is shown, as the phone
// platform may also decide. Main thread.
class StoreReviewController {
public:
    static void requestReview();
    // How many requests this process made.
    static std::uint64_t requestCount();
    static std::filesystem::path logFile();
    // Tests: the count back to 0 and a log of their own.
    static void resetForTesting(std::optional<std::filesystem::path> logFile = std::nullopt);
};

} // namespace quorbel::services
