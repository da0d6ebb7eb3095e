#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/controls/Button.h"

// The menu bar, told which segment button was tapped.
class MenuSegmentViewDelegate {
public:
    virtual ~MenuSegmentViewDelegate() = default;
    virtual void menuSegmentDidSelect(int index) = 0;
};

// The three-way segment of the menu bar: Animate, Mix and Adjust buttons over a dark rounded selector. A tap
// only tells the delegate; the selector moves when `select` is called.
class MenuSegmentView : public quorbel::ui::View {
public:
    static std::shared_ptr<MenuSegmentView> loadFromNib();

    std::shared_ptr<quorbel::ui::View> selectorView;
    std::weak_ptr<quorbel::ui::Button> animateButton;
    std::weak_ptr<quorbel::ui::Button> mixButton;
    std::weak_ptr<quorbel::ui::Button> adjustButton;
    std::vector<std::shared_ptr<quorbel::ui::Button>> buttons;
    std::weak_ptr<MenuSegmentViewDelegate> delegate;
    int selectedIndex = 0;

    // Moves the selection to a segment (2 adjust, 1 mix, anything else animate), over 0.1 s when animated.
    void select(int index, bool animated);

    void onAnimate(quorbel::ui::Button& sender);
    void onMix(quorbel::ui::Button& sender);
    void onAdjust(quorbel::ui::Button& sender);

    void layoutSubviews() override;

protected:
    MenuSegmentView() = default;

private:
    void awakeFromNib();
    void updateLook(const std::shared_ptr<quorbel::ui::Button>& selected);
    void tell(int index);
};
