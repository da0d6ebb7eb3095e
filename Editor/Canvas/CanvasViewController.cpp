/*
 * Builds and runs the editor's canvas. loadView lays out a container at the project's aspect
 * ratio. viewDidLoad then makes the context and canvas, the checkered background, the focus frame
 * and the brush cursor, in that order, because each step adds to the canvas or container made
 * before it. Layer nodes are kept in layerModels by identifier. addLayer creates and places them,
 * and the other layer operations look them up and return quietly for unknown ids. The destructor
 * releases the shared state in a fixed order, so nothing outlives the context it references.
 */
#include "Editor/Canvas/CanvasViewController.h"

#include "Editor/Canvas/LayerEditController.h"
#include "Editor/Canvas/LayerTransform.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Model/AppNotification.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gpu/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/layout/LayoutConstraint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace foundation = quorbel::foundation;
namespace graphics = quorbel::graphics;
namespace ui = quorbel::ui;

namespace {

// The value counts nanoseconds from a fixed, unspecified point, so only differences between
// readings mean anything. Wall-clock changes don't move it.
std::uint64_t monotonicUptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// Width over height; 1 for a canvas without a height, so the container never gets a NaN ratio.
double aspectRatio(ui::Size size) {
    // The negated tests also treat a NaN side as missing.
    if (!(size.height > 0) || !(size.width > 0)) {
        return 1;
    }
    return size.width / size.height;
}

} // namespace

std::shared_ptr<CanvasViewController> CanvasViewController::make() {
    return std::shared_ptr<CanvasViewController>(new CanvasViewController());
}

// brushView starts with an empty frame; makeBrushCursor later adds it, hidden.
CanvasViewController::CanvasViewController()
    : brushView(std::make_shared<ui::View>(ui::Rect{})), notificationCenter(AppNotification::center()),
      uptimeNanoseconds(monotonicUptime) {}

CanvasViewController::~CanvasViewController() {
    // The nodes point at the context: let them go first, then the canvas.
    focusedLayer.reset();
    // Resetting gestureTarget releases any node or tool it still holds.
    gestureTarget = std::monostate{};
    editController.reset();
    layerModels.clear();
    canvas.reset();
}

// The container sits centred in the root view, as large as the root allows at the project's aspect ratio
// (set in viewDidLoad).
void CanvasViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
    containerView_ = std::make_shared<ui::View>(root->bounds());
    root->addSubview(containerView_);
    // canvasContainer keeps only a weak reference; containerView_ owns the view.
    canvasContainer = containerView_;
    auto& c = *containerView_;
    // The fill constraints have high priority rather than required, so the bounds and the aspect
    // ratio win. For example, a 1000×800 root and a 2:1 canvas give a 1000×500 container.
    auto fillWidth = c.widthAnchor().constraintEqualTo(root->widthAnchor());
    auto fillHeight = c.heightAnchor().constraintEqualTo(root->heightAnchor());
    fillWidth->setPriority(ui::LayoutPriorityDefaultHigh);
    fillHeight->setPriority(ui::LayoutPriorityDefaultHigh);
    ui::LayoutConstraint::activate(std::vector<std::shared_ptr<ui::LayoutConstraint>>{
        c.centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        c.centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        c.widthAnchor().constraintLessThanOrEqualTo(root->widthAnchor()),
        c.heightAnchor().constraintLessThanOrEqualTo(root->heightAnchor()),
        fillWidth,
        fillHeight,
    });
    setView(root);
}

void CanvasViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Aborting here stops the setup before the steps below, each of which adds to this container.
    auto container = canvasContainer.lock();
    if (!container) {
        std::fputs("CanvasViewController: the canvas container is missing\n", stderr);
        std::abort();
    }
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The width is set to height × aspectRatio(canvasSize). canvasSize must be set before the view
    // loads, or the ratio falls back to 1.
    ui::LayoutConstraint::activate(
        {container->widthAnchor().constraintEqualTo(container->heightAnchor(), aspectRatio(canvasSize), 0)});
    // Layout runs first so the container has its constrained size when the canvas is made inside
    // it.
    view()->layoutIfNeeded();
    makeCanvas();
    makeBackground();
    makeFocusFrame();
    makeBrushCursor();
    installZoomGestures();
}

void CanvasViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    // Without a drawable there is no viewport scale yet.
    if (focusedLayer && canvas && canvas->drawableSize.width > 0) {
        placeFocusFrame(*focusedLayer);
    }
}

void CanvasViewController::makeCanvas() {
    context = std::make_shared<KRContext>();
    // A processor rasterises every sample: there the image nodes smooth their own edges on a single sample,
    // which looks the same at a fraction of the cost.
    context->options->sampleCount =
        context->device && context->device->isCPU() ? 1 : context->deviceFeatures->maxSampleCount;
    canvas = KRCanvas::make(context.get(), canvasContainer.lock(), canvasSize);
    // shared_from_this needs the controller to be owned by a shared_ptr, which make guarantees.
    // The aliasing constructors share that ownership while pointing at each delegate base.
    auto self = shared_from_this();
    canvas->gestureDelegate = std::shared_ptr<KRCanvasGestureDelegate>(self, this);
    canvas->delegate = std::shared_ptr<KRCanvasDelegate>(self, this);
}

void CanvasViewController::makeBackground() {
    auto picture = ui::ImageAssets::named("checkered background");
    auto image = KRImage::make(context.get(), picture, quorbel::gpu::TextureUsage::unknown, true, false);
    auto node = RenderDisplaceImage::make(image);
    if (!node) {
        std::fputs("CanvasViewController: the image \"checkered background\" is missing\n", stderr);
        std::abort();
    }
    canvas->addBackgroundNode(node);
    // The background fills the canvas size, cropping the checkerboard rather than letterboxing it.
    node->aspectFill(float2FromCG(canvasSize.width, canvasSize.height));
}

void CanvasViewController::makeFocusFrame() {
    layerFocusView = std::make_shared<ui::View>(ui::Rect{0, 0, 500, 500});
    layerFocusView->setBackgroundColor(ui::Color::clear());
    layerFocusView->setBorderColor(ui::Color::rgba(0.93, 0.57, 0.07, 1.0));
    layerFocusView->setAnchorPoint(ui::Point{0, 0});
    // The frame starts hidden and never takes touches, so gestures pass through to the canvas
    // beneath.
    layerFocusView->setUserInteractionEnabled(false);
    layerFocusView->setHidden(true);
    canvasContainer.lock()->addSubview(layerFocusView);
}

void CanvasViewController::makeBrushCursor() {
    // The cursor is likewise hidden and touch-transparent from the start.
    brushView->setHidden(true);
    brushView->setUserInteractionEnabled(false);
    canvasContainer.lock()->addSubview(brushView);
}

void CanvasViewController::addLayer(const std::shared_ptr<const graphics::Image>& image,
                                    std::optional<graphics::AffineTransform> transform, const LayerID& id,
                                    bool isVisible, bool isLocked) {
    // Nothing is added before the canvas exists, that is, before viewDidLoad.
    if (!image || !canvas) {
        return;
    }
    auto picture = KRImage::make(context.get(), image, quorbel::gpu::TextureUsage::unknown, true, false);
    auto node = RenderDisplaceImage::make(picture);
    if (!node) {
        return;
    }
    node->isVisible = isVisible;
    // A locked layer still draws; it only stops being interactive.
    node->isInteractive = !isLocked;
    canvas->addNode(node);
    layerModels[id] = node;
    placeLayer(*node, transform);
}

void CanvasViewController::placeLayer(RenderDisplaceImage& node,
                                      std::optional<graphics::AffineTransform> transform) {
    if (!transform) {
        // With no stored transform the node is fitted to the viewport's pixel size. A stored
        // transform is converted through layertransform::matrix.
        node.aspectFit(canvas->viewportPixelSize());
        return;
    }
    node.setTransform(layertransform::matrix(*transform));
}

std::shared_ptr<RenderDisplaceImage> CanvasViewController::layerNode(const LayerID& id) const {
    auto found = layerModels.find(id);
    return found == layerModels.end() ? nullptr : found->second;
}

// For example, with order [A, B, C] and no node for B, nodeIndex(C) is 1. An id missing from the
// order counts every layer in it that has a node.
long CanvasViewController::nodeIndex(const std::vector<LayerID>& projectOrder, const LayerID& id) const {
    long index = 0;
    for (const auto& below : projectOrder) {
        if (below == id) {
            break;
        }
        if (layerModels.count(below) != 0) {
            ++index;
        }
    }
    return index;
}

void CanvasViewController::moveLayer(const std::optional<LayerID>& id, long index) {
    auto node = id ? layerNode(*id) : nullptr;
    if (!node || !canvas) {
        return;
    }
    // The index is clamped to the children of the canvas's node. An empty list gives last = -1,
    // and max keeps the upper bound at 0 so the clamp bounds stay ordered.
    const long last = static_cast<long>(canvas->node->children().size()) - 1;
    canvas->moveNode(node.get(), std::clamp(index, 0L, std::max(last, 0L)));
}

void CanvasViewController::setLayerLocked(const std::optional<LayerID>& id, bool locked) {
    if (auto node = id ? layerNode(*id) : nullptr) {
        node->isInteractive = !locked;
    }
}

void CanvasViewController::setLayerVisible(const std::optional<LayerID>& id, bool visible) {
    if (auto node = id ? layerNode(*id) : nullptr) {
        node->isVisible = visible;
    }
}

void CanvasViewController::setLayerTransform(const std::optional<LayerID>& id,
                                             const std::optional<graphics::AffineTransform>& transform) {
    auto node = id ? layerNode(*id) : nullptr;
    if (!node) {
        return;
    }
    placeLayer(*node, transform);
    // Shared pointers compare by address, so the frame moves only when this exact node is the
    // focused one.
    if (node == focusedLayer) {
        placeFocusFrame(*node);
    }
}

void CanvasViewController::removeLayer(const std::optional<LayerID>& id) {
    auto node = id ? layerNode(*id) : nullptr;
    if (!node) {
        return;
    }
    // The entry is erased from the map before the node leaves the canvas, so layerNode stops
    // finding it. The local pointer keeps the node alive until the call returns.
    layerModels.erase(*id);
    canvas->removeNode(node.get());
}
