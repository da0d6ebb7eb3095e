#pragma once

#include <memory>

#include "Editor/Menu/AnchorableViewController.h"
#include "Model/MenuViewModel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/VisualEffectView.h"

class SliderViewController;

// The menu that opened a slider.
class SliderViewControllerDelegate {
public:
    virtual ~SliderViewControllerDelegate() = default;
    // The position moved; the option already holds it.
    virtual void sliderValueChanged(SliderViewController& slider) = 0;
    // The slider is closing; `changed` when the option's value differs from the one at opening.
    virtual void sliderDidFinish(SliderViewController& slider, bool changed) = 0;
};

// The value slider pop-up: a cover over the whole editor and a blurred capsule standing on the tapped
// button, filled from the bottom to the option's position with the value written in it. Dragging moves the
// position; lifting the finger, tapping the capsule or tapping the cover closes it, reporting once.
class SliderViewController : public AnchorableViewController {
public:
    static constexpr double kTrackHeight = 220;
    static constexpr double kCapsuleWidth = 56;

    static std::shared_ptr<SliderViewController> make() {
        return std::shared_ptr<SliderViewController>(new SliderViewController());
    }

    // Outlets of the interface resource.
    std::shared_ptr<quorbel::ui::LayoutConstraint> sliderHeight;
    std::weak_ptr<quorbel::ui::VisualEffectView> sliderView;
    std::shared_ptr<quorbel::ui::LayoutConstraint> fillingHeight;
    std::weak_ptr<quorbel::ui::Label> labelView;

    std::weak_ptr<SliderDataSet> model;
    std::weak_ptr<SliderViewControllerDelegate> delegate;
    int initialValue = 0;

    void loadView() override;
    void viewDidLoad() override;

    virtual void onSliderTap(quorbel::ui::TapGestureRecognizer& recognizer);
    virtual void onSliderPan(quorbel::ui::PanGestureRecognizer& recognizer);
    // Moves the filling by a finger movement dy (up is negative and fills), clamped to the track.
    virtual void updateFilling(double dy);
    virtual void onCoverTap();
    // Reports to the delegate and detaches, once; later calls do nothing.
    void finish();

protected:
    SliderViewController() = default;

private:
    void makeCapsule();
    void makeRecognizers();

    std::shared_ptr<quorbel::ui::View> filling_;
    bool finished_ = false;
};
