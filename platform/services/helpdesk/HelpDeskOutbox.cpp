/*
 * Stores support requests as JSON lines in an outbox file and reads them back. submit appends one
 * line per request. forEachRequest streams the file line by line and hands each usable request to
 * a visitor, and requests collects them all. The path comes from the QUORBEL_HELPDESK_OUTBOX
 * setting, or else the services log folder.
 */
#include "platform/services/helpdesk/HelpDeskOutbox.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/services/EventLog.h"
#include "platform/services/JsonLinesLog.h"

namespace quorbel::services::helpdesk {

namespace {
std::filesystem::path defaultOutbox() {
    auto configured = serviceSetting("HELPDESK_OUTBOX");
    if (!configured.empty())
        return configured;
    return EventLog::folder() / "helpdesk-outbox.jsonl";
}

std::optional<std::string> textOrNothing(const nlohmann::json& value) {
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}
} // namespace

HelpDeskOutbox::HelpDeskOutbox() : path_(defaultOutbox()) {}
HelpDeskOutbox::HelpDeskOutbox(std::filesystem::path file) : path_(std::move(file)) {}

bool HelpDeskOutbox::submit(const SupportRequest& request) {
    nlohmann::json line = {
        {"subject", request.subject}, {"tags", request.tags}, {"message", request.message}};
    // Without a requester the key is left out, which the reader treats as no requester; a missing
    // name or email is written as null.
    if (request.requester) {
        line["requester"] = {
            {"name", request.requester->name ? nlohmann::json(*request.requester->name) : nullptr},
            {"email", request.requester->email ? nlohmann::json(*request.requester->email) : nullptr}};
    }
    return JsonLinesLog(path_).append(line.dump());
}

std::vector<SupportRequest> HelpDeskOutbox::requests() const {
    std::vector<SupportRequest> result;
    forEachRequest([&](SupportRequest&& request) { result.push_back(std::move(request)); });
    return result;
}

void HelpDeskOutbox::forEachRequest(const std::function<void(SupportRequest&&)>& visit) const {
    // A missing file reads as no lines, so no requests are visited.
    std::ifstream in(path_);
    std::string text;
    while (std::getline(in, text)) {
        auto line = nlohmann::json::parse(text, nullptr, false);
        // Lines that are not objects or lack a string subject are skipped rather than ending the
        // read.
        if (!line.is_object() || !line.contains("subject") || !line["subject"].is_string())
            continue;
        SupportRequest request;
        request.subject = line["subject"].get<std::string>();
        if (line.contains("tags") && line["tags"].is_array()) {
            // Non-string tags are dropped, and the rest keep their order.
            for (const auto& tag : line["tags"])
                if (tag.is_string())
                    request.tags.push_back(tag.get<std::string>());
        }
        // Moved out of the parsed line: a message may be megabytes long.
        if (auto message = line.find("message"); message != line.end() && message->is_string())
            request.message = std::move(message->get_ref<std::string&>());
        // A requester that is not an object is ignored; a non-string name or email becomes
        // nothing.
        if (auto who = line.find("requester"); who != line.end() && who->is_object())
            request.requester = AnonymousIdentity{textOrNothing(who->value("name", nlohmann::json())),
                                                  textOrNothing(who->value("email", nlohmann::json()))};
        visit(std::move(request));
    }
}

} // namespace quorbel::services::helpdesk
