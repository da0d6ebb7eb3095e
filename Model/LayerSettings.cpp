// Layer settings to and from the menus' option tables, and copies for a duplicated layer. Settings hold
// slider positions 0...1; the option's range only changes what the menu displays.
#include "Model/ManagedObjects.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace {
using Option = MenuViewModel::Option;
using quorbel::store::ManagedObject;

std::shared_ptr<Option> blendingIndex(int index) {
    auto option = std::make_shared<Option>(0, 1, 0.0f);
    option->setIndex(index);
    return option;
}

// One setting a menu shows: a stored bool as a toggle, or a stored slider position with the range the menu
// displays. The option's key is the attribute's name.
struct Field {
    const char* key;
    bool isToggle;
    int min;
    int max;
};

constexpr Field kMixFields[] = {
    {"erase", true, 0, 1},      {"fill", true, 0, 1},       {"brushSize", false, 0, 100},
    {"opacity", false, 0, 100}, {"feather", false, 0, 100},
};
constexpr Field kAnimateFields[] = {
    {"animate", true, 0, 1},     {"stop", true, 0, 1},       {"brushSize", false, 0, 100},
    {"strength", false, 0, 100}, {"feather", false, 0, 100}, {"speed", false, 1, 5},
};
// Blending is an index, converted on its own.
constexpr Field kAdjustmentFields[] = {
    {"hue", false, 0, 360},           {"opacity", false, 0, 100},       {"contrast", false, -100, 100},
    {"brightness", false, -100, 100}, {"saturation", false, -100, 100},
};

std::shared_ptr<MenuViewModel> menuOf(const ManagedObject& settings, std::span<const Field> fields,
                                      MenuViewModel::Options options = {}) {
    for (const auto& field : fields) {
        if (field.isToggle) {
            auto option = std::make_shared<Option>(0, 1, 0.0f);
            option->setIsOn(settings.boolValue(field.key));
            options.emplace(field.key, std::move(option));
        } else {
            options.emplace(field.key,
                            std::make_shared<Option>(field.min, field.max, settings.floatValue(field.key)));
        }
    }
    return std::make_shared<MenuViewModel>(std::move(options));
}

// Keys missing from a view model leave their setting unchanged.
void updateFrom(ManagedObject& settings, const MenuViewModel& model, std::span<const Field> fields) {
    for (const auto& field : fields) {
        if (auto option = model.option(field.key)) {
            if (field.isToggle) {
                settings.setValue(field.key, option->isOn());
            } else {
                settings.setValue(field.key, double{option->normalValue()});
            }
        }
    }
}

void copyFields(const ManagedObject& source, ManagedObject& destination, std::span<const Field> fields) {
    for (const auto& field : fields) {
        if (field.isToggle) {
            destination.setValue(field.key, source.boolValue(field.key));
        } else {
            destination.setValue(field.key, double{source.floatValue(field.key)});
        }
    }
}
} // namespace

std::shared_ptr<MenuViewModel> MixSettingsМО::menuViewModel() const {
    return menuOf(*this, kMixFields);
}

void MixSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (viewModel) {
        updateFrom(*this, *viewModel, kMixFields);
    }
}

void MixSettingsМО::copy(MixSettingsМО& destination) const {
    copyFields(*this, destination, kMixFields);
}

std::shared_ptr<MenuViewModel> AnimateSettingsМО::menuViewModel() const {
    return menuOf(*this, kAnimateFields);
}

void AnimateSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (viewModel) {
        updateFrom(*this, *viewModel, kAnimateFields);
    }
}

void AnimateSettingsМО::copy(AnimateSettingsМО& destination) const {
    copyFields(*this, destination, kAnimateFields);
}

std::shared_ptr<MenuViewModel> AdjustmentSettingsМО::menuViewModel() const {
    return menuOf(*this, kAdjustmentFields, {{"blending", blendingIndex(blending())}});
}

void AdjustmentSettingsМО::update(const std::shared_ptr<MenuViewModel>& viewModel) {
    if (!viewModel) {
        return;
    }
    if (auto option = viewModel->option("blending")) {
        // Kept within 16 bits; an index the picker never offers reads back as normal blending.
        setBlending(static_cast<std::int16_t>(std::clamp(option->index(), INT16_MIN, INT16_MAX)));
    }
    updateFrom(*this, *viewModel, kAdjustmentFields);
}

void AdjustmentSettingsМО::copy(AdjustmentSettingsМО& destination) const {
    destination.setBlending(blending());
    copyFields(*this, destination, kAdjustmentFields);
}
