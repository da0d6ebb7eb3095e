#pragma once

#include <memory>

#include "platform/services/EventLog.h"

namespace quorbel::services {

// The analytics platform client: configured once at launch from its own settings.
class AnalyticsPlatform {
public:
    static AnalyticsPlatform& shared();
    void configure();
    bool isConfigured() const { return configured_; }
    const EventLog& log() const { return log_; }

private:
    AnalyticsPlatform() : log_("analytics-platform") {}
    EventLog log_;
    bool configured_ = false;
};

} // namespace quorbel::services
