/*
 * Keeps one process-wide platform client; configure marks it configured and records only whether
 * an app identifier setting exists.
 */
#include "platform/services/AnalyticsPlatform.h"

namespace quorbel::services {

AnalyticsPlatform& AnalyticsPlatform::shared() {
    static AnalyticsPlatform instance;
    return instance;
}

void AnalyticsPlatform::configure() {
    configured_ = true;
    (void)log_.record("configure", {{"hasAppId", !serviceSetting("ANALYTICS_PLATFORM_APP_ID").empty()}});
}

} // namespace quorbel::services
