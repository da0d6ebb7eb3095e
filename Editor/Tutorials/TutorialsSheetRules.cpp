/*
 * Holds the sheet's pure rules. One turns the sheet's drag offset into the backdrop's alpha. The
 * other lets an addLayer message through only from the help origin's main frame with an http or
 * https image address.
 */
#include "Editor/Tutorials/TutorialsSheetRules.h"

#include <algorithm>

using namespace quorbel;

double tutorialsBackdropAlpha(double t, double h) {
    // The negated test also catches NaN heights.
    if (!(h > 0))
        return 1;
    // With h = 600: t = 300 gives 1, t = 450 gives 0.5, and t = 600 gives 0. An upward offset
    // would exceed 1 and is clamped.
    return std::min(1.0, 1 - (2 * t / h - 1));
}

std::optional<std::string> addLayerImageURL(const web::ScriptMessage& message,
                                            const web::SecurityOrigin& helpOrigin) {
    if (message.name != "addLayer")
        return std::nullopt;
    if (!message.frameInfo.isMainFrame || !(message.frameInfo.securityOrigin == helpOrigin))
        return std::nullopt;
    if (!message.body.is_object())
        return std::nullopt;
    auto url = message.body.find("imageurl");
    if (url == message.body.end() || !url->is_string())
        return std::nullopt;
    auto text = url->get<std::string>();
    auto target = web::SecurityOrigin::fromURL(text);
    if (target.protocol != "http" && target.protocol != "https")
        return std::nullopt;
    return text;
}
