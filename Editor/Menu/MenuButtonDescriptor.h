/*
 * Plain values describing one menu button. The constructor is private, so every descriptor comes
 * from one of the two factories. Each factory fixes buttonType and fills only the fields its kind
 * uses, leaving the rest empty, null or centred.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Editor/Menu/MenuButton.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// Describes one button of a menu row: an icon button (caption, image, content mode) or a label button
// (caption, starting number).
class MenuButtonDescriptor {
public:
    static MenuButtonDescriptor icon(std::optional<std::string> bottomLabel,
                                     std::shared_ptr<const quorbel::graphics::Image> image,
                                     quorbel::ui::ContentMode contentMode) {
        MenuButtonDescriptor d(MenuButton::ButtonType::icon);
        d.bottomLabel = std::move(bottomLabel);
        d.image = std::move(image);
        d.contentMode = contentMode;
        return d;
    }
    // value may be empty, in which case MenuButton::configure shows no number.
    static MenuButtonDescriptor label(std::optional<std::string> bottomLabel, std::optional<int> value) {
        MenuButtonDescriptor d(MenuButton::ButtonType::label);
        d.bottomLabel = std::move(bottomLabel);
        d.value = value;
        return d;
    }

    std::optional<std::string> bottomLabel;
    std::optional<int> value;
    std::shared_ptr<const quorbel::graphics::Image> image;
    quorbel::ui::ContentMode contentMode = quorbel::ui::ContentMode::center;
    // Set once by the private constructor; which factory is called decides it.
    MenuButton::ButtonType buttonType;

private:
    explicit MenuButtonDescriptor(MenuButton::ButtonType type) : buttonType(type) {}
};
