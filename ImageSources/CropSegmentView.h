#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace quorbel::ui {
class Button;
class Control;
} // namespace quorbel::ui

// Told which segment of the crop screen's switch was tapped: 0 the ratios, 2 the templates.
class CropSegmentViewDelegate {
public:
    virtual ~CropSegmentViewDelegate() = default;
    virtual void segmentChanged(int index) = 0;
};

// The two-button switch between the ratio entries and the template entries; a pill slides behind the
// selected button.
class CropSegmentView : public quorbel::ui::View {
public:
    // The "CropSegmentView" layout: the selector, the two buttons, and `buttons` filled in that order.
    static std::shared_ptr<CropSegmentView> loadFromNib();

    std::weak_ptr<quorbel::ui::View> selectorView;
    std::weak_ptr<quorbel::ui::Button> ratiosButton;
    std::weak_ptr<quorbel::ui::Button> templatesButton;
    std::vector<std::shared_ptr<quorbel::ui::Button>> buttons;
    std::weak_ptr<CropSegmentViewDelegate> delegate;
    int selectedIndex = 0;

    virtual void onRatios(quorbel::ui::Control& sender);
    virtual void onTemplates(quorbel::ui::Control& sender);
    virtual void highlight(const std::shared_ptr<quorbel::ui::Button>& button);
    virtual void select(int index, bool animated);

    void layoutSubviews() override;

protected:
    CropSegmentView() = default;

private:
    void tapped(const std::shared_ptr<quorbel::ui::Button>& button, int index);
    void style(const std::shared_ptr<quorbel::ui::Button>& button, double duration);
};
