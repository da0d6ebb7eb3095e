#pragma once

#include <cstdint>

// What the export sheet asks after a finished export, from the number of finished exports ("Save Complete
// Count") and whether the user has closed a rate card before ("Has closed rate/review").
enum class RatePromptAction {
    none,
    systemReview, // the platform's own review request, on exports 3 and 6
    ratePrompt,   // the sheet's rate prompt, on exports 10, 15 and every 25th until a card was closed
};

RatePromptAction ratePromptAction(std::int64_t saveCompleteCount, bool hasClosedRateReview);
