#pragma once

#include <filesystem>
#include <string>

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/services/JsonLinesLog.h"

namespace quorbel::services {

// A local stand-in for an outside service: each call a client makes becomes one JSON object on its own line
// in "<folder>/<client>.jsonl". Callers never pass keys or secrets; records say only whether a setting was
// present. The folder is <application support>/services unless QUORBEL_SERVICES_LOG names another.
class EventLog {
public:
    explicit EventLog(std::string client);

    // Appends {"client": ..., "call": ..., ...fields}; false when the file cannot be written.
    bool record(const std::string& call, nlohmann::json fields = nlohmann::json::object()) const;
    const std::filesystem::path& path() const { return log_->file(); }

    static std::filesystem::path folder();

private:
    std::string client_;
    std::unique_ptr<JsonLinesLog> log_;
};

// Service settings (keys, identifiers, hosts): environment variable QUORBEL_<NAME>, else `fallback`.
// Their values are never written to logs.
std::string serviceSetting(const std::string& name, const std::string& fallback = {});

} // namespace quorbel::services
