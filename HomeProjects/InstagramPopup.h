/*
 * Declares the follow banner and the protocol its owner implements: the popup passes itself to
 * closeInstagramPopup so the owner knows which view to remove, and calls followInstagram with no
 * arguments.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace quorbel::ui {
class Button;
class Label;
} // namespace quorbel::ui

class InstagramPopup;

class InstagramPopupDelegate {
public:
    virtual ~InstagramPopupDelegate() = default;
    virtual void closeInstagramPopup(InstagramPopup& popup) = 0;
    virtual void followInstagram() = 0;
};

// The one-time invitation to follow the product's account, sliding down from the top.
class InstagramPopup : public quorbel::ui::View {
public:
    static std::shared_ptr<InstagramPopup> loadFromNib();
    // Weak, so the popup never keeps its owner alive; taps after the owner is gone do nothing.
    std::weak_ptr<InstagramPopupDelegate> delegate;
    void onClose();
    void onFollowTap();
    std::shared_ptr<quorbel::ui::Button> closeButton() const { return close_; }
    std::shared_ptr<quorbel::ui::Button> followButton() const { return follow_; }
    void layoutSubviews() override;

protected:
    InstagramPopup();

private:
    std::shared_ptr<quorbel::ui::Label> text_;
    std::shared_ptr<quorbel::ui::Button> follow_;
    std::shared_ptr<quorbel::ui::Button> close_;
};
