#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorbel::services::helpdesk {

// How much of a text a preview keeps: its first `lines` lines, and of those at most `bytes` bytes.
struct PreviewLimits {
    std::size_t lines = 3;
    std::size_t bytes = 2048;
};

// The start of `text` within the limits, cut at the end of a line or, within a line, at a boundary between
// the characters a person sees (never inside a letter with its marks, a flag or an emoji sequence), with "…"
// after it when the text goes on. Only the first `limits.bytes` bytes and a few past them are read, however
// long the text.
std::string textPreview(std::string_view text, PreviewLimits limits = {});

// What the request list shows of a request: "subject: message" as textPreview cuts it. Reads no more of
// the subject or the message than the preview can show.
std::string requestPreview(std::string_view subject, std::string_view message, PreviewLimits limits = {});

} // namespace quorbel::services::helpdesk
