#pragma once

#include <filesystem>
#include <string_view>

namespace quorbel::foundation {

// Replaces `file` with `contents` so that readers (and a later start after a crash) see either the old
// file or the complete new one: write a temporary file beside it, fsync, rename over, fsync the folder.
// Creates missing parent folders. Returns false (leaving the old file untouched) on any failure.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

} // namespace quorbel::foundation
