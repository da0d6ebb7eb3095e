#pragma once

#include <memory>
#include <string>

#include "Editor/Layers/LayersExtendedMenuPresentation.h"
#include "Editor/Layers/LayersExtendedOption.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/StackView.h"

// The layers strip, which posts what the per-layer menu chose for the selected layer.
class LayersExtendedMenuViewControllerDelegate {
public:
    virtual ~LayersExtendedMenuViewControllerDelegate() = default;
    virtual void deleteSelectedLayer() = 0;
    virtual void duplicateSelectedLayer() = 0;
    virtual void lockSelectedLayer() = 0;
    virtual void unlockSelectedLayer() = 0;
    virtual void showSelectedLayer() = 0;
    virtual void hideSelectedLayer() = 0;
};

// The per-layer pop-up (260 × 70) beside the selected layer's cell: Delete, Duplicate, Lock or Unlock, Hide
// or Show. Each row reports to the delegate and closes the menu; Duplicate first passes the layer memory
// guard. It brings its own presentation (fade in 0.1 s, closed by a tap outside). The add-layer menu
// derives from it and builds other rows.
class LayersExtendedMenuViewController : public quorbel::ui::ViewController {
public:
    static std::shared_ptr<LayersExtendedMenuViewController> make();

    // Outlets of the interface resource.
    std::weak_ptr<quorbel::ui::StackView> stackView;
    std::weak_ptr<quorbel::ui::View> backgroundView;

    std::weak_ptr<LayersExtendedMenuViewControllerDelegate> delegate;
    std::shared_ptr<LayersExtendedMenuTransitionDelegate> defaultTransitionDelegate;
    std::weak_ptr<quorbel::ui::View> sourceView;
    // Read once, when the view loads.
    bool isLocked = false;
    bool isHidden = false;

    void loadView() override;
    void viewDidLoad() override;

    // Fills the stack view with the rows; subclasses offer other rows.
    virtual void buildOptions();
    virtual void onLock(LayersExtendedOption& sender);
    virtual void onUnlock(LayersExtendedOption& sender);
    virtual void onShow(LayersExtendedOption& sender);
    virtual void onHide(LayersExtendedOption& sender);
    void onDelete(LayersExtendedOption& sender);
    void onDuplicate(LayersExtendedOption& sender);

protected:
    LayersExtendedMenuViewController();
    // Sets up the presentation and the size; make() calls it once the menu is owned.
    void configure();

    // A row with the named image, the localised title and its action on touch-up-inside.
    template <class T>
    std::shared_ptr<LayersExtendedOption> makeOption(const std::string& imageName, const std::string& title,
                                                     void (T::*action)(LayersExtendedOption&)) {
        auto row = makeRow(imageName, title);
        row->addTarget(std::static_pointer_cast<T>(shared_from_this()), action,
                       quorbel::ui::ControlEvent::touchUpInside);
        return row;
    }

private:
    std::shared_ptr<LayersExtendedOption> makeRow(const std::string& imageName, const std::string& title);
    void swapRow(LayersExtendedOption& tapped, const std::shared_ptr<LayersExtendedOption>& row,
                 std::size_t index);
    std::shared_ptr<LayersExtendedOption> lockRow(bool locked);
    std::shared_ptr<LayersExtendedOption> visibilityRow(bool hidden);
};
