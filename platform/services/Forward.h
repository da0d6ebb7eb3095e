/*
 * Forward declarations of service types, for headers that only name them.
 */
#pragma once

namespace quorbel::services {
class AnalyticsService;
class HelpDeskEntry;
class JsonLinesLog;
class StoreReviewController;
} // namespace quorbel::services
