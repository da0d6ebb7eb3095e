#pragma once

#include "ImageSources/UnsplashPhoto.h"
#include "platform/net/ImageDecoding.h"
#include "platform/ui/collection/CollectionViewCell.h"

#include <functional>
#include <memory>

namespace quorbel::ui {
class Button;
class ImageView;
} // namespace quorbel::ui

// One stock photo in the grid: the picture (from the remote image loader) and the photographer's name,
// which reports a tap of its own.
class UnsplashPhotoCell : public quorbel::ui::CollectionViewCell {
public:
    static std::shared_ptr<UnsplashPhotoCell> make();

    std::weak_ptr<quorbel::ui::ImageView> imageView;
    std::weak_ptr<quorbel::ui::Button> userButton;
    std::function<void()> onUser;

    // The photographer's name and the photo's small picture, decoded for the `pixels` the cell covers.
    void configure(const UnsplashPhoto& photo, quorbel::net::PixelSize pixels = {});
    void prepareForReuse() override;
    void layoutSubviews() override;

protected:
    UnsplashPhotoCell() = default;
};
