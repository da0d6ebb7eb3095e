/*
 * Picks a post-export prompt from the export count. A closed rate card blocks only milestones.
 */
#include "Editor/Export/RatePromptRule.h"

RatePromptAction ratePromptAction(std::int64_t count, bool hasClosedRateReview) {
    // For example, 50 and 75 count as milestones, while 0 and negative counts never do.
    const bool milestone = count == 10 || count == 15 || (count > 0 && count % 25 == 0);
    if (milestone && !hasClosedRateReview)
        return RatePromptAction::ratePrompt;
    if (count == 3 || count == 6)
        return RatePromptAction::systemReview;
    return RatePromptAction::none;
}
