#pragma once

#include "platform/net/ImageDecoding.h"
#include "platform/ui/collection/CollectionViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace quorbel::ui {
class ImageView;
}

// One preview picture of the stock-image grid. Reuse identifier "cell".
class PixabayCollectionViewCell : public quorbel::ui::CollectionViewCell {
public:
    // The "PixabayCollectionViewCell" layout: an image view filling the cell, clipped.
    static std::shared_ptr<PixabayCollectionViewCell> loadFromNib();

    std::weak_ptr<quorbel::ui::ImageView> imageView;

    // Clears the picture and asks the remote image loader for the address (http/https only), decoded for
    // the `pixels` the cell covers; a reused cell only ever shows its latest address's picture.
    virtual void configure(const std::optional<std::string>& url, quorbel::net::PixelSize pixels = {});

protected:
    PixabayCollectionViewCell() = default;
};
