/*
 * Writes analytics sessions and events as JSON lines to a file owned by the process-wide service.
 * log builds the JsonLinesLog lazily for the current path and builds a new one when
 * resetForTesting changes the override, so writes follow the latest path.
 */
#include "platform/services/AnalyticsService.h"

#include "platform/foundation/Paths.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace quorbel::services {

namespace {

double unixSeconds() {
    using namespace std::chrono;
    // Fractional seconds since the Unix epoch, taken from the system clock.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

nlohmann::json toJson(const AnalyticsParameters& parameters) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : parameters)
        std::visit([&object, &key](const auto& v) { object[key] = v; }, value);
    return object;
}

} // namespace

AnalyticsService& AnalyticsService::shared() {
    static AnalyticsService service;
    return service;
}

std::filesystem::path AnalyticsService::logFile() const {
    std::lock_guard lock(mutex_);
    return logFileOverride_ ? *logFileOverride_
                            : foundation::paths::applicationSupportDirectory() / "analytics.jsonl";
}

JsonLinesLog& AnalyticsService::log() {
    // The path is read before locking, because logFile takes mutex_ itself and std::mutex cannot
    // be locked twice by one thread.
    const auto file = logFile();
    std::lock_guard lock(mutex_);
    if (!log_ || log_->file() != file)
        log_ = std::make_unique<JsonLinesLog>(file);
    return *log_;
}

void AnalyticsService::startSession(std::string apiKey, SessionConfiguration configuration) {
    {
        std::lock_guard lock(mutex_);
        // The key is only held in memory; the session line below leaves it out.
        apiKey_ = std::move(apiKey);
    }
    const nlohmann::json line = {
        {"type", "session"}, {"crashReporting", configuration.crashReporting}, {"time", unixSeconds()}};
    (void)log().append(line.dump());
}

bool AnalyticsService::hasSession() const {
    std::lock_guard lock(mutex_);
    return apiKey_.has_value();
}

void AnalyticsService::logEvent(const std::string& name, const AnalyticsParameters& parameters) {
    const nlohmann::json line = {
        {"type", "event"}, {"name", name}, {"parameters", toJson(parameters)}, {"time", unixSeconds()}};
    (void)log().append(line.dump());
}

void AnalyticsService::resetForTesting(std::optional<std::filesystem::path> logFile) {
    std::lock_guard lock(mutex_);
    apiKey_.reset();
    logFileOverride_ = std::move(logFile);
    log_.reset();
}

} // namespace quorbel::services
