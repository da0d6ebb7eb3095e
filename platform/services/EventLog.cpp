/*
 * Writes each client's calls to its own JSON-lines file and reads service settings from the
 * environment, where an unset or empty variable counts as absent.
 */
#include "platform/services/EventLog.h"

#include <cstdlib>

#include "platform/foundation/Paths.h"

namespace quorbel::services {

EventLog::EventLog(std::string client)
    : client_(std::move(client)), log_(std::make_unique<JsonLinesLog>(folder() / (client_ + ".jsonl"))) {}

std::filesystem::path EventLog::folder() {
    if (const char* dir = std::getenv("QUORBEL_SERVICES_LOG"); dir && *dir)
        return dir;
    return foundation::paths::applicationSupportDirectory() / "services";
}

bool EventLog::record(const std::string& call, nlohmann::json fields) const {
    nlohmann::json line = {{"client", client_}, {"call", call}};
    // Fields are copied after client and call, so a field with either name replaces it.
    for (auto& [key, value] : fields.items())
        line[key] = value;
    return log_->append(line.dump());
}

std::string serviceSetting(const std::string& name, const std::string& fallback) {
    // For example, the name STORE_APP_ID reads the variable QUORBEL_STORE_APP_ID.
    std::string variable = "QUORBEL_" + name;
    if (const char* value = std::getenv(variable.c_str()); value && *value)
        return value;
    return fallback;
}

} // namespace quorbel::services
