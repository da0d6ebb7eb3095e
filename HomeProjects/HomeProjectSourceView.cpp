/*
 * Builds the source panel: one HomeButton per row of a fixed table, each wired to a delegate
 * method, then spread across the width in layoutSubviews. A tap reaches the delegate only while
 * both the panel and its delegate are still alive.
 */
#include "HomeProjects/HomeProjectSourceView.h"

#include "HomeProjects/HomeButton.h"
#include "platform/foundation/Localization.h"

using namespace quorbel;

std::shared_ptr<HomeProjectSourceView> HomeProjectSourceView::loadFromNib() {
    auto view = std::shared_ptr<HomeProjectSourceView>(new HomeProjectSourceView());
    view->awakeFromNib();
    return view;
}

HomeProjectSourceView::HomeProjectSourceView() : ui::View(ui::Rect{0, 0, 375, 200}) {}

void HomeProjectSourceView::awakeFromNib() {
    // Pairs each tile's image name and title with the delegate method its tap calls, so adding a
    // source means adding a row here.
    struct Tile {
        const char* icon;
        std::string title;
        void (HomeProjectSourceDelegate::*action)();
    };
    const Tile tiles[] = {
        {"icon-iOS-photos", foundation::localized("Photos", "photo library source"),
         &HomeProjectSourceDelegate::sourceDidSelectPhotos},
        {"icon-unsplash", "Unsplash", &HomeProjectSourceDelegate::sourceDidSelectUnsplash},
        {"icon-pixabay", "Pixabay", &HomeProjectSourceDelegate::sourceDidSelectPixabay},
        {"icon-blank", foundation::localized("Blank", "blank canvas source"),
         &HomeProjectSourceDelegate::sourceDidSelectBlank},
    };
    // shared_from_this needs an owning shared_ptr, which loadFromNib creates before calling
    // awakeFromNib. The weak copy keeps the button closures from holding the panel alive.
    std::weak_ptr<HomeProjectSourceView> weak =
        std::static_pointer_cast<HomeProjectSourceView>(shared_from_this());
    for (const auto& tile : tiles) {
        auto button = HomeButton::loadFromNib(tile.icon, tile.title);
        auto action = tile.action;
        button->addTarget(
            [weak, action](ui::Control&) {
                auto self = weak.lock();
                auto d = self ? self->delegate.lock() : nullptr;
                if (d)
                    ((*d).*action)();
            },
            ui::ControlEvent::touchUpInside);
        addSubview(button);
        tiles_.push_back(button);
    }
}

void HomeProjectSourceView::layoutSubviews() {
    ui::View::layoutSubviews();
    auto b = bounds();
    double gap = 12;
    // The formula assumes four tiles, with 16-point margins and three 12-point gaps. At width 375,
    // width = (375 - 32 - 36) / 4 = 76.75.
    double width = (b.size.width - 32 - gap * 3) / 4;
    double y = 34;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setFrame({16 + static_cast<double>(i) * (width + gap), y, width, 96});
}
