/*
 * Sizes and loads the previews of the stock grids. stockCellPixelSize turns a cell's layout frame
 * into device pixels, and showStockThumbnail hands an image view, an address and that pixel size
 * to the shared remote image loader, so previews are decoded at their cell's size.
 */
#include "ImageSources/StockThumbnail.h"

#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/collection/CollectionView.h"

#include <cmath>

using namespace quorbel;

net::PixelSize stockCellPixelSize(ui::CollectionView& grid, ui::IndexPath indexPath) {
    auto attributes = grid.layoutAttributesForItem(indexPath);
    // An item with no layout attributes gives a zero size, which showStockThumbnail replaces with
    // its fallback.
    if (!attributes)
        return {};
    // The window's scale is used when the grid is on screen, and the main screen's scale
    // otherwise.
    const double scale = grid.window() ? grid.window()->scale() : ui::Screen::main().scale();
    // Rounding up keeps the image at least as large as the cell. For example, 160.5 points at
    // scale 2 gives 321 pixels, and 100.3 at scale 3 gives 301.
    const auto pixels = [scale](double points) { return static_cast<int>(std::ceil(points * scale)); };
    return {pixels(attributes->frame.size.width), pixels(attributes->frame.size.height)};
}

void showStockThumbnail(const std::shared_ptr<ui::ImageView>& picture,
                        const std::optional<std::string>& address, net::PixelSize pixels) {
    // Clearing first stops a reused view from showing the previous photo while the new one loads.
    picture->setImage(nullptr);
    if (pixels.width <= 0 || pixels.height <= 0) {
        const auto& screen = ui::Screen::main();
        // The fallback is a square the width of the main screen in pixels, for example 390 points
        // at scale 3 gives 1170×1170.
        const int side = static_cast<int>(std::ceil(screen.bounds().size.width * screen.scale()));
        pixels = {side, side};
    }
    // The loader holds the view weakly, so a view that goes away before its image arrives is not
    // kept alive or updated.
    std::weak_ptr<ui::ImageView> weakPicture = picture;
    net::RemoteImageLoader::shared()->load(
        picture, address ? net::URL::make(*address) : std::nullopt,
        [weakPicture](auto image) {
            if (auto view = weakPicture.lock())
                view->setImage(image);
        },
        pixels);
}
