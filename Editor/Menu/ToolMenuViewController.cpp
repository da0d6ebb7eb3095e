/*
 * Builds a tool menu's row from the subclass's item table and sends each tap to a mode switch, the
 * value slider, the blending picker or the clear notification. Items and buttons are tied together
 * only by localised caption: viewDidLoad fills `labels` from the table, buttons() labels each
 * button from it, and a tap finds its item again through the button's bottom label. The slider and
 * picker report back through the delegate methods here. These post the subclass's change name on
 * every move and its commit name only when the closing value differs. Every post carries the
 * menu's model.
 */
#include "Editor/Menu/ToolMenuViewController.h"

#include <string>

#include "Editor/Menu/BlendingModeDisplayName.h"
#include "Model/AppNotification.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/assets/ImageAssets.h"

using namespace quorbel::ui;
using Action = ToolMenuItem::Action;

// Cleared first so a second load does not append a second set of pairs. The pairs are filled
// before the base class's load runs, so captions already resolve during it.
void ToolMenuViewController::viewDidLoad() {
    labels.clear();
    for (const auto& item : items())
        labels.emplace_back(item.key, quorbel::foundation::localized(item.caption, item.comment));
    MenuScrollViewController::viewDidLoad();
}

std::vector<MenuButtonDescriptor> ToolMenuViewController::buttons() const {
    std::vector<MenuButtonDescriptor> descriptors;
    for (const auto& item : items()) {
        // Captions come from `labels`, which is built from the same table, so each item finds its
        // caption once the view has loaded.
        auto caption = captionOf(item.key);
        if (item.imageName)
            descriptors.push_back(
                MenuButtonDescriptor::icon(caption, ImageAssets::named(*item.imageName), item.contentMode));
        else
            descriptors.push_back(MenuButtonDescriptor::label(caption, item.initialValue));
    }
    return descriptors;
}

// A linear search where the first pair with the key wins. Nothing is returned before viewDidLoad
// has filled `labels` or for a key outside the table.
std::optional<std::string> ToolMenuViewController::captionOf(const std::string& key) const {
    for (const auto& [k, caption] : labels)
        if (k == key)
            return caption;
    return std::nullopt;
}

// An item without a caption compares as empty and never matches. If two items localise to the same
// text, a tap on either resolves to the earlier item in the table.
const ToolMenuItem* ToolMenuViewController::itemWithCaption(const std::string& caption) const {
    for (const auto& item : items())
        if (captionOf(item.key) == caption)
            return &item;
    return nullptr;
}

std::shared_ptr<MenuButton> ToolMenuViewController::buttonForItem(const std::string& key) const {
    auto caption = captionOf(key);
    // Null when the key has no caption, so callers skip the item rather than fail.
    return caption ? buttonWithCaption(*caption) : nullptr;
}

void ToolMenuViewController::updateButtons(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (!viewModel)
        return;
    // Items with no button on the row, or no option of that key in the view model, are left as
    // they are.
    for (const auto& item : items()) {
        auto button = buttonForItem(item.key);
        auto option = viewModel->option(item.key);
        if (!button || !option)
            continue;
        switch (item.action) {
        case Action::modeOn:
            button->setSelected(option->isOn());
            break;
        case Action::slider:
        case Action::brushSizeSlider:
            button->setValue(option->value());
            break;
        case Action::blending: {
            // An index with no blending mode shows an empty label rather than a stale name.
            auto mode = blendingModeForIndex(option->index());
            std::string name = mode ? blendingModeDisplayName(static_cast<KRBlendingMode>(*mode)) : "";
            if (auto label = button->labelView())
                label->setText(name);
            break;
        }
        case Action::clear:
            break;
        }
    }
}

void ToolMenuViewController::onButtonTap(MenuButton& sender) {
    if (!model)
        return;
    // Reset on every tap that reaches here, even one on a button that matches no item. It is set
    // again only for a brush-size slider.
    isSliderBrushSize = false;
    auto caption = sender.bottomLabel();
    const ToolMenuItem* item = caption ? itemWithCaption(caption->text()) : nullptr;
    if (!item)
        return;
    // The tap's sender must be owned by a shared_ptr, since it becomes the anchor the slider or
    // picker stands on.
    auto anchor = std::static_pointer_cast<MenuButton>(sender.shared_from_this());
    switch (item->action) {
    case Action::modeOn:
        selectMode(*item);
        break;
    case Action::brushSizeSlider:
        isSliderBrushSize = true;
        [[fallthrough]];
    case Action::slider:
        openSlider(*item, anchor);
        break;
    case Action::blending:
        openBlending(*item, anchor);
        break;
    case Action::clear:
        // The default clearName is null, so only menus that name a clear request post one.
        if (auto name = clearName())
            AppNotification::center()->post(name);
        break;
    }
}

// The first pass turns on only the tapped item's option and turns off every other mode option. For
// example, with modes A and B, a tap on B sets A off and B on. The second pass then redraws all
// mode buttons from the options.
void ToolMenuViewController::selectMode(const ToolMenuItem& tapped) {
    for (const auto& item : items()) {
        if (item.action != Action::modeOn)
            continue;
        if (auto option = model->option(item.key))
            option->setIsOn(item.key == tapped.key);
    }
    for (const auto& item : items()) {
        if (item.action != Action::modeOn)
            continue;
        auto button = buttonForItem(item.key);
        auto option = model->option(item.key);
        if (button && option)
            button->setSelected(option->isOn());
    }
    // One change notification follows both passes, not one per option.
    post(valueChangeName());
}

void ToolMenuViewController::openSlider(const ToolMenuItem& item, const std::shared_ptr<MenuButton>& sender) {
    auto slider = SliderViewController::make();
    slider->model = model->option(item.key);
    // The preview is shown before the slider opens. sliderDidFinish hides it again through the
    // same flag.
    if (item.action == Action::brushSizeSlider) {
        if (auto d = delegate.lock())
            d->showBrushPreview();
    }
    // The slider holds its delegate and model weakly, so it does not keep this menu or the option
    // alive.
    slider->delegate = std::dynamic_pointer_cast<SliderViewControllerDelegate>(shared_from_this());
    presentPanel(slider, sender);
}

void ToolMenuViewController::openBlending(const ToolMenuItem& item,
                                          const std::shared_ptr<MenuButton>& sender) {
    auto picker = BlendingViewController::make();
    picker->model = model->option(item.key);
    picker->delegate = std::dynamic_pointer_cast<BlendingViewControllerDelegate>(shared_from_this());
    presentPanel(picker, sender);
}

void ToolMenuViewController::sliderValueChanged(SliderViewController&) {
    // While a brush-size slider is open, every move also refreshes the preview.
    if (isSliderBrushSize) {
        if (auto d = delegate.lock())
            d->updateBrushPreview();
    }
    post(valueChangeName());
}

void ToolMenuViewController::sliderDidFinish(SliderViewController&, bool changed) {
    // The preview is hidden whether or not the value changed. Only a changed value is committed.
    if (isSliderBrushSize) {
        if (auto d = delegate.lock())
            d->hideBrushPreview();
    }
    if (changed)
        post(valueCommitName());
}

void ToolMenuViewController::blendingValueChanged(BlendingViewController&) {
    post(valueChangeName());
}

void ToolMenuViewController::blendingDidFinish(BlendingViewController&, bool changed) {
    if (changed)
        post(valueCommitName());
}

// The model travels as a std::shared_ptr<MenuViewModel> inside std::any, so listeners must
// any_cast to exactly that type.
void ToolMenuViewController::post(const char* name) const {
    AppNotification::center()->post(name, std::any(model));
}
