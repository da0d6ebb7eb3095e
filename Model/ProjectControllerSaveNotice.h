#pragma once

#include "platform/store/StoreError.h"

#include <string>

// What the editor shows when a save after rest failed: that the changes are not stored yet, what failed (a
// full disk, a folder that cannot be written, a read-only or busy file, ...) as the start's message names
// it, with the store's own text, and that saving is tried again.
std::string saveFailureNotice(const quorbel::store::StoreError& error);
