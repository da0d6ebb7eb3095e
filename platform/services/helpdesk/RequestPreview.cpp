#include "platform/services/helpdesk/RequestPreview.h"

#include <algorithm>

#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/TextReach.h"

namespace quorbel::services::helpdesk {

namespace {
constexpr std::string_view kEllipsis = "…";
// A UTF-8 character is at most four bytes: as much as is read past a cut to know that no mark extends the
// character before it.
constexpr std::size_t kLookAhead = 4;

// Where line number `lines` ends in `text` (at its line break), within the first `bytes`; npos when no line
// break ends it there.
std::size_t endOfLines(std::string_view text, std::size_t lines, std::size_t bytes) {
    const std::string_view head = text.substr(0, bytes);
    std::size_t at = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        at = head.find('\n', line == 0 ? 0 : at + 1);
        if (at == std::string_view::npos)
            return at;
    }
    // A CR LF pair is one character: the line ends before both.
    return at > 0 && text[at - 1] == '\r' ? at - 1 : at;
}

// The last boundary between characters at or before `offset`, found from the text up to the character
// that follows it.
std::size_t characterCut(std::string_view text, std::size_t offset) {
    const std::size_t start = ui::characterStartAtOrBefore(text, offset);
    const std::size_t end = ui::characterStartAtOrBefore(text, std::min(text.size(), start + kLookAhead));
    return ui::boundaryAtOrBefore(ui::characterBoundaries(text.substr(0, std::max(end, start + 1))), start);
}
} // namespace

std::string textPreview(std::string_view text, PreviewLimits limits) {
    std::size_t cut = text.size();
    if (const std::size_t lineEnd = endOfLines(text, limits.lines, limits.bytes); lineEnd != text.npos)
        cut = lineEnd;
    else if (text.size() > limits.bytes)
        cut = characterCut(text, limits.bytes);
    std::string preview(text.substr(0, cut));
    // A line break that only ends the text hides nothing.
    const std::string_view rest = text.substr(cut);
    if (!rest.empty() && rest != "\n" && rest != "\r\n")
        preview += kEllipsis;
    return preview;
}

std::string requestPreview(std::string_view subject, std::string_view message, PreviewLimits limits) {
    // Past this much of either part, the preview has been cut already.
    const std::size_t reach = limits.bytes + kLookAhead;
    std::string text(subject.substr(0, reach));
    if (subject.size() <= reach) {
        text += ": ";
        text += message.substr(0, reach);
    }
    return textPreview(text, limits);
}

} // namespace quorbel::services::helpdesk
