#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace quorbel::ui {
class Button;
}

// The shared body of the two rate cards: a white rounded card whose `content` (a message, a close button
// and an action button) fades in once the card has grown out of the answer button.
class RateCardView : public quorbel::ui::View {
public:
    std::weak_ptr<quorbel::ui::View> content;

    // Button presses of the card.
    virtual void onClose() = 0;
    virtual void onAction() = 0;

protected:
    RateCardView() = default;
    // Builds the card: the message and the action button's title.
    void build(const std::string& message, const std::string& actionTitle);
};
