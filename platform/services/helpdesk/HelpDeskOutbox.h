#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/helpdesk/AnonymousIdentity.h"

namespace quorbel::services::helpdesk {

// One request written by the user.
struct SupportRequest {
    std::string subject;
    std::vector<std::string> tags;
    std::string message;
    std::optional<AnonymousIdentity> requester;
};

// Where new requests wait to be sent: one JSON line each in the file named by the setting
// HELPDESK_OUTBOX, else "<services folder>/helpdesk-outbox.jsonl".
class HelpDeskOutbox {
public:
    HelpDeskOutbox();
    explicit HelpDeskOutbox(std::filesystem::path file);

    [[nodiscard]] bool submit(const SupportRequest& request);
    // Every request in the outbox, oldest first; lines that are not requests are skipped.
    std::vector<SupportRequest> requests() const;
    // Each request in turn, oldest first, without holding more than one at a time.
    void forEachRequest(const std::function<void(SupportRequest&&)>& visit) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace quorbel::services::helpdesk
