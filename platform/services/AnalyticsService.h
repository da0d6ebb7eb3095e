#pragma once

#include "platform/services/JsonLinesLog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace quorbel::services {

// A parameter value of an analytics event.
using AnalyticsValue = std::variant<std::string, double, std::int64_t, bool>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

// The analytics service client. There is no network without settings: every session start and event is
// recorded as one JSON line in "analytics.jsonl" under the application-support folder. The API key is kept
// in memory for a transport to use and is never written to the log or the console.
//
// Lines: {"type":"session","crashReporting":true,"time":<unix seconds>}
//        {"type":"event","name":"Export Done","parameters":{...},"time":<unix seconds>}
class AnalyticsService {
public:
    struct SessionConfiguration {
        bool crashReporting = false;
    };

    static AnalyticsService& shared();

    void startSession(std::string apiKey, SessionConfiguration configuration);
    bool hasSession() const;
    // Records the event; nothing comes back (a failed write is dropped, as a lost network call would be).
    void logEvent(const std::string& name, const AnalyticsParameters& parameters = {});

    std::filesystem::path logFile() const;
    // Tests: a log of their own and no session.
    void resetForTesting(std::optional<std::filesystem::path> logFile = std::nullopt);

private:
    AnalyticsService() = default;
    JsonLinesLog& log();

    mutable std::mutex mutex_;
    std::optional<std::string> apiKey_;
    std::optional<std::filesystem::path> logFileOverride_;
    std::unique_ptr<JsonLinesLog> log_;
};

} // namespace quorbel::services
