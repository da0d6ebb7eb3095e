#pragma once

#include <initializer_list>
#include <memory>

#include "platform/ui/View.h"

namespace quorbel::ui {

// A view cannot link subviews or gesture recognisers to itself while it is being constructed: no
// shared_ptr owns it yet, so they would get an empty superview or view. Composite views make their parts
// in the constructor and attach them with these once they are owned (on first use or when they join a
// superview). Each returns false while the view is still unowned.
inline bool attachSubviewsOnce(View& parent, std::initializer_list<std::shared_ptr<View>> parts) {
    if (parent.weak_from_this().expired())
        return false;
    std::size_t index = 0;
    for (const auto& part : parts) {
        if (part && part->superview().get() != &parent)
            parent.insertSubview(part, index);
        ++index;
    }
    return true;
}

} // namespace quorbel::ui
