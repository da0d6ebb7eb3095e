// Frame time of scrolling a collection of 500 image cells, beside plain compositing of a static view tree
// with as many image views on screen, both through the same headless window.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"

namespace {

using namespace quorbel;
using namespace quorbel::ui;

// The data source reports this many items, far more than fit on screen, so scrolling reuses cells.
constexpr int kItems = 500;
constexpr Size kWindow{375, 667};
// With 2-point spacing, three 118-point columns take 358 of the 375 points; a fourth would need
// 478.
constexpr Size kCell{118, 118};

// The sixteen images are 236 pixels square at scale 2, the same as the 118-point cell on the
// window's scale-2 screen.
std::vector<std::shared_ptr<const graphics::Image>> thumbnails() {
    std::vector<std::shared_ptr<const graphics::Image>> images;
    for (int i = 0; i < 16; ++i) {
        // base runs from 0 to 225 and stays within a byte; red and green vary in opposite
        // directions, so each image has its own color.
        auto base = static_cast<std::uint8_t>(i * 15);
        images.push_back(
            graphics::Image::filled(236, 236, {base, static_cast<std::uint8_t>(255 - base), 128, 255})
                ->withScale(2));
    }
    return images;
}

class ImageCell : public CollectionViewCell {
public:
    std::shared_ptr<ImageView> image = std::make_shared<ImageView>();
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        // A reused cell already holds the image view, so it is only added when missing.
        if (image->superview() != contentView())
            contentView()->addSubview(image);
        // The frame is set on every layout, so the image follows the content view's bounds.
        image->setFrame(contentView()->bounds());
    }
};

class Thumbnails : public CollectionViewDataSource {
public:
    std::vector<std::shared_ptr<const graphics::Image>> images = thumbnails();
    int numberOfItems(CollectionView&, int) override { return kItems; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override {
        // The static cast relies on the factory registered for "cell" making an ImageCell.
        auto cell = std::static_pointer_cast<ImageCell>(cv.dequeueReusableCell("cell", p));
        // Images repeat every sixteen items; item 37, for example, gets image 5.
        cell->image->setImage(images[static_cast<std::size_t>(p.item) % images.size()]);
        // The next layout pass adds and sizes the image view.
        cell->setNeedsLayout();
        return cell;
    }
};

std::shared_ptr<Window> makeWindow() {
    WindowOptions options;
    options.headless = true;
    options.size = kWindow;
    options.scale = 2;
    return Window::make(options);
}

void BM_CollectionScrollFrame(benchmark::State& state) {
    auto window = makeWindow();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = kCell;
    layout->minimumInteritemSpacing = 2;
    layout->minimumLineSpacing = 2;
    auto collection = std::make_shared<CollectionView>(Rect{{0, 0}, kWindow}, layout);
    collection->registerCell([] { return std::make_shared<ImageCell>(); }, "cell");
    auto source = std::make_shared<Thumbnails>();
    collection->setDataSource(source);
    window->addSubview(collection);
    window->renderFrame();
    // The compositor is checked only after a first frame has been rendered; the benchmark is
    // skipped when there is none.
    if (!window->compositor()) {
        state.SkipWithError("no GPU device");
        return;
    }
    double y = 0;
    double maxY = 0;
    for (auto _ : state) {
        // The highest offset is the content height less the window height, floored at 0 so a short
        // collection does not scroll, and it is read from the current contentSize every frame.
        maxY = std::max(0.0, collection->contentSize().height - kWindow.height);
        y += 9; // about 540 points per second at 60 frames per second
        // Past the bottom the offset goes back to the top, so the scroll never stops.
        if (y > maxY)
            y = 0;
        collection->setContentOffset({0, y});
        window->renderFrame();
    }
    window->snapshot();
    // The cells visible at the end can be compared with the imageViews count of the static
    // benchmark.
    state.counters["visibleCells"] = static_cast<double>(collection->visibleCells().size());
}
BENCHMARK(BM_CollectionScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCompositingFrame(benchmark::State& state) {
    auto window = makeWindow();
    auto images = thumbnails();
    auto root = std::make_shared<View>(Rect{{0, 0}, kWindow});
    root->setBackgroundColor(Color::white());
    window->addSubview(root);
    int i = 0;
    // Columns start at x 0, 120 and 240, and rows at y 0 through 600 in steps of 120, giving 3 × 6
    // = 18 image views.
    for (double y = 0; y < kWindow.height; y += kCell.height + 2) {
        for (double x = 0; x + kCell.width <= kWindow.width; x += kCell.width + 2) {
            auto view = std::make_shared<ImageView>(images[static_cast<std::size_t>(i++) % images.size()]);
            view->setFrame({x, y, kCell.width, kCell.height});
            root->addSubview(view);
        }
    }
    window->renderFrame();
    if (!window->compositor()) {
        state.SkipWithError("no GPU device");
        return;
    }
    for (auto _ : state) {
        // Nothing changes between frames, so the window is marked for redraw to make each
        // renderFrame composite again.
        window->setNeedsRedraw();
        window->renderFrame();
    }
    window->snapshot();
    state.counters["imageViews"] = i;
}
BENCHMARK(BM_PlainCompositingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
