#pragma once

#include "platform/store/StoreError.h"

#include <string>

// What the editor shows when a save after rest failed: that the changes are not stored yet, the cause in
// plain words (a full disk, a read-only or busy file, ...) with the store's own text, and that saving is
// tried again.
std::string saveFailureNotice(const quorbel::store::StoreError& error);
