#pragma once

#include "platform/net/ImageDecoding.h"
#include "platform/ui/collection/IndexPath.h"

#include <memory>
#include <optional>
#include <string>

namespace quorbel::ui {
class CollectionView;
class ImageView;
} // namespace quorbel::ui

// Previews of the stock grids. A grid can hold hundreds of them and a server may declare any size, so a
// preview is decoded for the pixels its cell covers, never at the size the file claims.

// The pixels the grid's cell at `indexPath` covers: its layout size times the window's scale.
quorbel::net::PixelSize stockCellPixelSize(quorbel::ui::CollectionView& grid,
                                           quorbel::ui::IndexPath indexPath);

// Clears `picture` and binds it to `address` through the shared remote image loader, decoded to cover
// `pixels` (a screen's width, square, when none is given). Without an address only the binding is cleared.
void showStockThumbnail(const std::shared_ptr<quorbel::ui::ImageView>& picture,
                        const std::optional<std::string>& address, quorbel::net::PixelSize pixels);
