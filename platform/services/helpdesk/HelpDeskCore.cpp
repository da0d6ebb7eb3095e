/*
 * Keeps the process-wide help-desk core and the anonymous identity, which is stored as a small
 * JSON file that setIdentity writes and identity reads on each call. initialize replaces the
 * shared instance, so instance is empty until then and after resetForTesting.
 */
#include "platform/services/helpdesk/HelpDeskCore.h"

#include <fstream>

namespace quorbel::services::helpdesk {

namespace {
std::shared_ptr<HelpDeskCore>& sharedCore() {
    static std::shared_ptr<HelpDeskCore> core;
    return core;
}

nlohmann::json optionalText(const std::optional<std::string>& text) {
    // Absent text is stored as JSON null, which readOptionalText turns back into nothing.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

std::optional<std::string> readOptionalText(const nlohmann::json& value) {
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}
} // namespace

HelpDeskCore::HelpDeskCore(bool hasAccount) : hasAccount_(hasAccount), log_("helpdesk") {}

void HelpDeskCore::initialize(const std::string& appId, const std::string& clientId,
                              const std::string& accountURL) {
    // The account counts only when all three values are non-empty; the values themselves are not
    // kept.
    bool complete = !appId.empty() && !clientId.empty() && !accountURL.empty();
    sharedCore() = std::shared_ptr<HelpDeskCore>(new HelpDeskCore(complete));
    (void)sharedCore()->log_.record("initialize", {{"hasAccount", complete}});
}

std::shared_ptr<HelpDeskCore> HelpDeskCore::instance() {
    return sharedCore();
}

void HelpDeskCore::resetForTesting() {
    sharedCore().reset();
}

std::filesystem::path HelpDeskCore::identityPath() const {
    // Lives under EventLog::folder, so QUORBEL_SERVICES_LOG moves it along with the logs.
    return EventLog::folder() / "helpdesk-identity.json";
}

void HelpDeskCore::setIdentity(const AnonymousIdentity& identity) {
    nlohmann::json record = {{"name", optionalText(identity.name)}, {"email", optionalText(identity.email)}};
    std::error_code ec;
    std::filesystem::create_directories(identityPath().parent_path(), ec);
    // The file is rewritten whole each time, and a failed write is not reported.
    std::ofstream(identityPath()) << record.dump();
    (void)log_.record("setIdentity");
}

std::optional<AnonymousIdentity> HelpDeskCore::identity() const {
    std::ifstream in(identityPath());
    if (!in)
        return std::nullopt;
    // Parsed without exceptions: a damaged file gives a discarded value, which is not an object,
    // and so no identity.
    auto record = nlohmann::json::parse(in, nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    // A missing key or a non-string value leaves that part of the identity empty.
    return AnonymousIdentity{readOptionalText(record.value("name", nlohmann::json())),
                             readOptionalText(record.value("email", nlohmann::json()))};
}

} // namespace quorbel::services::helpdesk
