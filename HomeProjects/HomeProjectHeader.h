#pragma once

#include <memory>

#include "platform/ui/collection/CollectionViewCell.h"

namespace quorbel::ui {
class Button;
class Label;
class ViewController;
} // namespace quorbel::ui

// The controller the header presents the About screen on.
class HomeProjectHeaderDelegate {
public:
    virtual ~HomeProjectHeaderDelegate() = default;
    virtual std::shared_ptr<quorbel::ui::ViewController> aboutPresenter() = 0;
};

// The grid's section header: the title and the About button.
class HomeProjectHeader : public quorbel::ui::CollectionReusableView {
public:
    static std::shared_ptr<HomeProjectHeader> make();

    std::weak_ptr<HomeProjectHeaderDelegate> delegate;
    // Presents a new About screen, animated, on the delegate.
    void onAbout();
    std::shared_ptr<quorbel::ui::Button> aboutButton() const { return about_; }
    std::shared_ptr<quorbel::ui::Label> titleLabel() const { return title_; }
    void layoutSubviews() override;

protected:
    HomeProjectHeader();

private:
    std::shared_ptr<quorbel::ui::Label> title_;
    std::shared_ptr<quorbel::ui::Button> about_;
};
