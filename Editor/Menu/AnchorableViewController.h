#pragma once

#include <memory>

#include "Editor/Menu/CoverTapFilter.h"
#include "Editor/Menu/MenuButton.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

// A pop-up panel whose visible part (`viewToAnchor`) stands centred on a MenuButton, its lower end on the
// bottom of the button's circle; near the window's edge the panel moves sideways just enough to stay inside
// the cover. The two anchoring constraints are installed once per anchor (layout passes
// run at every drag step, so re-activating them each pass would pile up duplicates).
class AnchorableViewController : public quorbel::ui::ViewController {
public:
    std::weak_ptr<MenuButton> anchorButton;
    std::shared_ptr<quorbel::ui::View> viewToAnchor;

    void viewWillLayoutSubviews() override;

    // The constraints currently pinning the panel (empty before the first layout or without an anchor).
    const std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>>& anchoringConstraints() const {
        return anchoring_;
    }

protected:
    AnchorableViewController() = default;
    // Removes the panel from its parent; true the first time only.
    bool detachFromParent();

    // A pan and a tap on `panel` (the tap waits for the pan to fail, so one touch never does both) and a tap
    // on the cover outside the panel, each calling its handler on the panel controller while it lives.
    template <class T>
    void installRecognizers(const std::shared_ptr<quorbel::ui::View>& panel,
                            void (T::*onPan)(quorbel::ui::PanGestureRecognizer&),
                            void (T::*onTap)(quorbel::ui::TapGestureRecognizer&), void (T::*onCover)()) {
        using namespace quorbel::ui;
        std::weak_ptr<T> weak = std::static_pointer_cast<T>(shared_from_this());
        auto pan = std::make_shared<PanGestureRecognizer>([weak, onPan](GestureRecognizer& r) {
            if (auto self = weak.lock())
                ((*self).*onPan)(static_cast<PanGestureRecognizer&>(r));
        });
        auto tap = std::make_shared<TapGestureRecognizer>([weak, onTap](GestureRecognizer& r) {
            if (auto self = weak.lock())
                ((*self).*onTap)(static_cast<TapGestureRecognizer&>(r));
        });
        tap->requireToFail(pan);
        panel->addGestureRecognizer(pan);
        panel->addGestureRecognizer(tap);
        auto coverTap = std::make_shared<TapGestureRecognizer>([weak, onCover](GestureRecognizer&) {
            if (auto self = weak.lock())
                ((*self).*onCover)();
        });
        coverTapFilter_ = std::make_shared<CoverTapFilter>(panel);
        coverTap->setDelegate(coverTapFilter_);
        view()->addGestureRecognizer(coverTap);
    }

private:
    std::shared_ptr<quorbel::ui::GestureRecognizerDelegate> coverTapFilter_;
    std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>> anchoring_;
    std::vector<std::shared_ptr<quorbel::ui::LayoutConstraint>> keepInside_;
    const MenuButton* anchoredTo_ = nullptr;
    const quorbel::ui::View* anchoredView_ = nullptr;
};
