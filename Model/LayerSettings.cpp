// Layer settings to and from the menus' option tables, and copies for a duplicated layer. Settings hold
// slider positions 0...1; the option's range only changes what the menu displays.
#include "Model/ManagedObjects.h"

#include <algorithm>
#include <cstdint>

namespace {
using Option = MenuViewModel::Option;

std::shared_ptr<Option> toggle(bool isOn) {
    auto option = std::make_shared<Option>(0, 1, 0.0f);
    option->setIsOn(isOn);
    return option;
}

std::shared_ptr<Option> slider(int min, int max, float position) {
    return std::make_shared<Option>(min, max, position);
}

std::shared_ptr<Option> blendingIndex(int index) {
    auto option = std::make_shared<Option>(0, 1, 0.0f);
    option->setIndex(index);
    return option;
}

// Keys missing from a view model leave their setting unchanged.
template <class Set> void ifToggle(const MenuViewModel& model, const char* key, Set set) {
    if (auto option = model.option(key)) {
        set(option->isOn());
    }
}

template <class Set> void ifSlider(const MenuViewModel& model, const char* key, Set set) {
    if (auto option = model.option(key)) {
        set(option->normalValue());
    }
}
} // namespace

std::shared_ptr<MenuViewModel> MixSettingsМО::menuViewModel() const {
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{
        {"erase", toggle(erase())},
        {"fill", toggle(fill())},
        {"brushSize", slider(0, 100, brushSize())},
        {"opacity", slider(0, 100, opacity())},
        {"feather", slider(0, 100, feather())},
    });
}

void MixSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (!viewModel) {
        return;
    }
    ifToggle(*viewModel, "erase", [&](bool v) { setErase(v); });
    ifToggle(*viewModel, "fill", [&](bool v) { setFill(v); });
    ifSlider(*viewModel, "brushSize", [&](float v) { setBrushSize(v); });
    ifSlider(*viewModel, "opacity", [&](float v) { setOpacity(v); });
    ifSlider(*viewModel, "feather", [&](float v) { setFeather(v); });
}

void MixSettingsМО::copy(MixSettingsМО& destination) const {
    destination.setErase(erase());
    destination.setFill(fill());
    destination.setBrushSize(brushSize());
    destination.setOpacity(opacity());
    destination.setFeather(feather());
}

std::shared_ptr<MenuViewModel> AnimateSettingsМО::menuViewModel() const {
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{
        {"animate", toggle(animate())},
        {"stop", toggle(stop())},
        {"brushSize", slider(0, 100, brushSize())},
        {"strength", slider(0, 100, strength())},
        {"feather", slider(0, 100, feather())},
        {"speed", slider(1, 5, speed())},
    });
}

void AnimateSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (!viewModel) {
        return;
    }
    ifToggle(*viewModel, "animate", [&](bool v) { setAnimate(v); });
    ifToggle(*viewModel, "stop", [&](bool v) { setStop(v); });
    ifSlider(*viewModel, "brushSize", [&](float v) { setBrushSize(v); });
    ifSlider(*viewModel, "strength", [&](float v) { setStrength(v); });
    ifSlider(*viewModel, "feather", [&](float v) { setFeather(v); });
    ifSlider(*viewModel, "speed", [&](float v) { setSpeed(v); });
}

void AnimateSettingsМО::copy(AnimateSettingsМО& destination) const {
    destination.setAnimate(animate());
    destination.setStop(stop());
    destination.setBrushSize(brushSize());
    destination.setStrength(strength());
    destination.setFeather(feather());
    destination.setSpeed(speed());
}

std::shared_ptr<MenuViewModel> AdjustmentSettingsМО::menuViewModel() const {
    return std::make_shared<MenuViewModel>(MenuViewModel::Options{
        {"blending", blendingIndex(blending())},
        {"hue", slider(0, 360, hue())},
        {"opacity", slider(0, 100, opacity())},
        {"contrast", slider(-100, 100, contrast())},
        {"brightness", slider(-100, 100, brightness())},
        {"saturation", slider(-100, 100, saturation())},
    });
}

void AdjustmentSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (!viewModel) {
        return;
    }
    if (auto option = viewModel->option("blending")) {
        // Kept within 16 bits; an index the picker never offers reads back as normal blending.
        setBlending(static_cast<std::int16_t>(std::clamp(option->index(), INT16_MIN, INT16_MAX)));
    }
    ifSlider(*viewModel, "hue", [&](float v) { setHue(v); });
    ifSlider(*viewModel, "opacity", [&](float v) { setOpacity(v); });
    ifSlider(*viewModel, "contrast", [&](float v) { setContrast(v); });
    ifSlider(*viewModel, "brightness", [&](float v) { setBrightness(v); });
    ifSlider(*viewModel, "saturation", [&](float v) { setSaturation(v); });
}

void AdjustmentSettingsМО::copy(AdjustmentSettingsМО& destination) const {
    destination.setBlending(blending());
    destination.setHue(hue());
    destination.setOpacity(opacity());
    destination.setContrast(contrast());
    destination.setBrightness(brightness());
    destination.setSaturation(saturation());
}
