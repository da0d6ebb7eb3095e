#pragma once

#include <memory>
#include <vector>

#include "Editor/Menu/AnchorableViewController.h"
#include "Editor/Menu/BlendingButton.h"
#include "Editor/Menu/BlendingView.h"
#include "Model/MenuViewModel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/controls/StackView.h"

class BlendingViewController;

// The Adjust menu, which posts the picker's changes.
class BlendingViewControllerDelegate {
public:
    virtual ~BlendingViewControllerDelegate() = default;
    // A row was reached; the option holds its index.
    virtual void blendingValueChanged(BlendingViewController& picker) = 0;
    // The picker is closing; `changed` when the index differs from the one at opening.
    virtual void blendingDidFinish(BlendingViewController& picker, bool changed) = 0;
};

// The blending-mode picker: a column of the eight modes (Darken at the top ... Soft Light) and "None" under
// it, standing on the Blending button. A row's position in `buttonsReversed` is its blending index (None 0
// ... Darken 8). Dragging marks the row under the finger (clamped at both ends of the column) and writes
// its index at every step; a tap marks the row exactly under it; lifting, tapping or tapping the cover
// closes the picker, reporting once.
class BlendingViewController : public AnchorableViewController {
public:
    static constexpr double kPanelWidth = 120;

    static std::shared_ptr<BlendingViewController> make() {
        return std::shared_ptr<BlendingViewController>(new BlendingViewController());
    }

    // The mode names the picker offers, indexes 1 to 8.
    static const std::vector<std::string>& modeNames();

    // Outlets of the interface resource.
    std::weak_ptr<quorbel::ui::StackView> stackView;
    std::weak_ptr<BlendingView> sliderView;
    std::weak_ptr<quorbel::ui::View> noneContainer;

    std::weak_ptr<BlendingDataSet> model;
    std::weak_ptr<BlendingViewControllerDelegate> delegate;
    int initalIndex = 0;
    std::vector<std::shared_ptr<BlendingButton>> buttons;
    std::vector<std::shared_ptr<BlendingButton>> buttonsReversed;

    void loadView() override;
    void viewDidLoad() override;

    virtual void onPan(quorbel::ui::PanGestureRecognizer& recognizer);
    virtual void onTap(quorbel::ui::TapGestureRecognizer& recognizer);
    virtual void onTapCover();
    // Reports to the delegate and detaches, once; later calls do nothing.
    virtual void finish();

protected:
    BlendingViewController() = default;

private:
    void makePanel();
    void makeRecognizers();
    void makeRows();
    // Whether a touch at `location` (window coordinates) is over `row`; `clamped` keeps a touch beyond either
    // end of the column on the end row.
    bool isOver(const BlendingButton& row, quorbel::ui::Point location, bool clamped) const;
    void markRows(quorbel::ui::Point location, bool clamped);

    bool finished_ = false;
};
