// Image sourcing costs, each beside a reference measured in the same run:
// - the waterfall layout of 10,000 items against the flow layout placing the same items;
// - a scroll frame of the stock-image grid with 200 loaded previews against compositing 200 plain image
//   views of the same pictures;
// - the remote image loader's memory-hit path per image (target: under 1 ms);
// - the crop of a 6:1 picture to the 1242 x 2688 template, drawing only what lies under the window, against
//   scaling the whole picture to the output scale and cutting the window out (the widest that still fits a
//   bitmap). Counters give the pixels each one makes.
//   image_sources_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include "ImageSources/CropGeometry.h"
#include "ImageSources/WaterfallLayout.h"
#include "bench/support/HeadlessPhoneWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace quorbel;

// A single object serves as the data source, the waterfall delegate and the flow-layout delegate,
// so both layouts see the same item count and the same height pattern.
class Items : public ui::CollectionViewDataSource,
              public WaterfallLayoutDelegate,
              public ui::CollectionViewDelegateFlowLayout {
public:
    // With no pictures, cells are handed back untouched, which is what the layout benchmarks rely
    // on.
    explicit Items(int count, std::vector<std::shared_ptr<const graphics::Image>> pictures = {})
        : count_(count), pictures_(std::move(pictures)) {}
    int numberOfItems(ui::CollectionView&, int) override { return count_; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        ui::IndexPath path) override {
        auto cell = view.dequeueReusableCell("cell", path);
        if (!pictures_.empty()) {
            // Expects the registered "cell" to have an ImageView as the first subview of its
            // content view. Pictures repeat modulo their count, so 200 items over 200 pictures
            // give each item its own.
            auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->subviews().front());
            picture->setImage(pictures_[static_cast<std::size_t>(path.item) % pictures_.size()]);
        }
        return cell;
    }
    WaterfallLayout::Layout collectionViewLayoutForSection(int) override {
        return WaterfallLayout::Layout::waterfall(2, WaterfallLayout::DistributionMethod::balanced);
    }
    ui::Size sizeForItem(ui::CollectionView& view, WaterfallLayout&, ui::IndexPath path) override {
        // The waterfall delegate is given the full view width. The flow delegate below gets half
        // the width less 5, so two cells fit per row: 182.5 points for a 375-point view.
        return aspect(view.frame().size.width, path.item);
    }
    std::optional<ui::Size> sizeForItem(ui::CollectionView& view, ui::CollectionViewLayout&,
                                        ui::IndexPath path) override {
        return aspect(view.frame().size.width / 2 - 5, path.item);
    }

private:
    // Height cycles through seven ratios from 0.6 to 1.5 of the width. Item 3 at width 182.5 gets
    // 182.5 × 1.05 = 191.625.
    static ui::Size aspect(double width, int item) { return {width, width * (0.6 + (item % 7) * 0.15)}; }
    int count_;
    std::vector<std::shared_ptr<const graphics::Image>> pictures_;
};

// Only WaterfallLayout takes the delegate directly; the flow layout gets its sizes through the
// collection view's delegate. The view is built and loaded once, and only prepare and the
// content-size query are timed.
template <class Layout> void prepareLayout(benchmark::State& state, std::shared_ptr<Layout> layout) {
    auto items = std::make_shared<Items>(10'000);
    if constexpr (std::is_same_v<Layout, WaterfallLayout>)
        layout->delegate = items;
    auto view = std::make_shared<ui::CollectionView>(ui::Rect(0, 0, 375, 667), layout);
    view->setDataSource(items);
    // Casting through CollectionViewDelegateFlowLayout first picks that base of Items as the
    // view's scroll-view delegate.
    view->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(
        std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(items)));
    view->reloadData();
    for (auto _ : state) {
        layout->prepare();
        benchmark::DoNotOptimize(layout->collectionViewContentSize());
    }
    // Reports 10,000 items for each iteration, so the rate is comparable between the two layouts.
    state.SetItemsProcessed(state.iterations() * 10'000);
}

void BM_WaterfallLayout10000(benchmark::State& state) {
    prepareLayout(state, WaterfallLayout::make());
}
void BM_Reference_FlowLayout10000(benchmark::State& state) {
    prepareLayout(state, std::make_shared<ui::CollectionViewFlowLayout>());
}
BENCHMARK(BM_WaterfallLayout10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_FlowLayout10000)->Unit(benchmark::kMillisecond);

std::vector<std::shared_ptr<const graphics::Image>> previews() {
    std::vector<std::shared_ptr<const graphics::Image>> pictures;
    for (int i = 0; i < 200; ++i)
        pictures.push_back(graphics::Image::filled(
            150, 100 + (i % 7) * 15,
            {static_cast<std::uint8_t>(i), 120, static_cast<std::uint8_t>(255 - i), 255}));
    return pictures;
}

void BM_SearchGridScrollFrame200(benchmark::State& state) {
    auto window = bench::makeHeadlessPhoneWindow();
    auto items = std::make_shared<Items>(200, previews());
    auto layout = WaterfallLayout::make();
    layout->delegate = items;
    auto grid = std::make_shared<ui::CollectionView>(window->bounds(), layout);
    // Each cell holds one aspect-fill, clipped image view that resizes with its content view,
    // matching what cellForItem expects.
    grid->registerCell(
        [] {
            auto cell = std::make_shared<ui::CollectionViewCell>();
            auto picture = std::make_shared<ui::ImageView>();
            picture->setContentMode(ui::ContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            picture->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth |
                                         ui::AutoresizingMask::flexibleHeight);
            picture->setFrame(cell->contentView()->bounds());
            cell->contentView()->addSubview(picture);
            return cell;
        },
        "cell");
    grid->setDataSource(items);
    window->addSubview(grid);
    grid->reloadData();
    // The first frame, with cell creation and picture upload, is drawn and awaited before the
    // timing loop.
    window->renderFrame();
    window->waitUntilFrameCompleted();
    double offset = 0;
    for (auto _ : state) {
        // Scrolls 37 points per frame, so every timed frame moves the grid, and wraps to 0 once
        // the offset passes 8000.
        offset = offset > 8000 ? 0 : offset + 37;
        grid->setContentOffset({0, offset});
        window->renderFrame();
        window->waitUntilFrameCompleted();
    }
}

void BM_Reference_Plain200ImageViews(benchmark::State& state) {
    auto window = bench::makeHeadlessPhoneWindow();
    auto root = std::make_shared<ui::View>(window->bounds());
    window->addSubview(root);
    auto pictures = previews();
    for (int i = 0; i < 200; ++i) {
        // Two columns 182 wide at x 0 and 192, with rows only 6 points apart, so the 200 views
        // stack within 744 points, overlapping.
        auto picture = std::make_shared<ui::ImageView>(ui::Rect((i % 2) * 192, (i / 2) * 6, 182, 150));
        picture->setImage(pictures[static_cast<std::size_t>(i)]);
        picture->setContentMode(ui::ContentMode::scaleAspectFill);
        picture->setClipsToBounds(true);
        root->addSubview(picture);
    }
    window->renderFrame();
    window->waitUntilFrameCompleted();
    for (auto _ : state) {
        // Nothing changes between frames, so a redraw is forced each time to keep the frames
        // comparable with the scrolling grid.
        window->setNeedsRedraw();
        window->renderFrame();
        window->waitUntilFrameCompleted();
    }
}
BENCHMARK(BM_SearchGridScrollFrame200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reference_Plain200ImageViews)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoteImageCacheHit(benchmark::State& state) {
    net::RemoteImageLoader::Options options;
    options.diskFolder = std::filesystem::temp_directory_path() / "quorbel-bench-remote";
    auto loader = net::RemoteImageLoader::make(options);
    const auto url = *net::URL::make("https://example.org/preview/1.jpg");
    // The cache is seeded under the URL's absolute string before timing, so each timed load asks
    // for a picture already held in memory.
    loader->memoryCache().insert(url.absoluteString(), graphics::Image::filled(150, 100, {1, 2, 3, 255}));
    auto target = std::make_shared<ui::ImageView>();
    for (auto _ : state) {
        loader->load(target, url, [&target](auto image) { target->setImage(image); });
    }
}
BENCHMARK(BM_RemoteImageCacheHit)->Unit(benchmark::kMicrosecond);

// A 2400 x 400 picture in its 343-point-wide image view, with the centred window of the 1242 x 2688 template.
struct WideCrop {
    // A 6:1 picture. The view below keeps the same ratio, 343 × 57.17 points.
    std::shared_ptr<const graphics::Image> picture = graphics::Image::filled(2400, 400, {120, 80, 40, 255});
    ui::Size view{343, 343.0 / 6};
    // Computed once at construction from the insets that fit the 1242 × 2688 aspect inside the
    // view; the crop rectangle is the view less those insets. It reads `view`, so `view` must stay
    // declared before `output`.
    CropGeometry::Output output = [this] {
        const auto in = *CropGeometry::insetsForAspect(ui::Size{1242, 2688}, std::nullopt, view);
        return CropGeometry::output(
            {2400, 400}, ui::Size{1242, 2688}, view,
            {in.leading, in.top, view.width - in.leading - in.trailing, view.height - in.top - in.bottom},
            2000);
    }();
    // The whole view's size at the output scale, rounded; the reference scales the entire picture
    // to this.
    long long drawnWidth() const { return std::llround(output.scale * view.width); }
    long long drawnHeight() const { return std::llround(output.scale * view.height); }
};

void BM_CropWidePictureToTemplate(benchmark::State& state) {
    WideCrop crop;
    for (auto _ : state)
        benchmark::DoNotOptimize(CropGeometry::render(*crop.picture, crop.output, crop.view));
    // Counts only the output, since render draws just what lies under the crop window.
    state.counters["pixels made"] = static_cast<double>(crop.output.width) * crop.output.height;
}
void BM_Reference_ScaleWholeThenCut(benchmark::State& state) {
    WideCrop crop;
    for (auto _ : state) {
        auto whole = graphics::scaledToSize(*crop.picture, static_cast<int>(crop.drawnWidth()),
                                            static_cast<int>(crop.drawnHeight()));
        // The crop origin is rounded to whole pixels before the window is cut out of the scaled
        // picture.
        benchmark::DoNotOptimize(
            graphics::cropped(*whole, {static_cast<int>(std::lround(crop.output.crop.origin.x)),
                                       static_cast<int>(std::lround(crop.output.crop.origin.y)),
                                       crop.output.width, crop.output.height}));
    }
    // Counts both the whole scaled picture and the cut-out, the two bitmaps the reference makes on
    // each iteration.
    state.counters["pixels made"] = static_cast<double>(crop.drawnWidth()) * crop.drawnHeight() +
                                    double(crop.output.width) * crop.output.height;
}
BENCHMARK(BM_CropWidePictureToTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reference_ScaleWholeThenCut)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
