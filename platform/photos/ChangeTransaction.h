#pragma once

#include "platform/photos/AssetChangeRequest.h"

#include <memory>
#include <vector>

namespace quorbel::photos::detail {

// The change block running on this thread collects its requests here.
struct ChangeTransaction {
    std::vector<std::shared_ptr<AssetCreationRequest>> requests;
};

ChangeTransaction*& currentTransaction();

} // namespace quorbel::photos::detail
