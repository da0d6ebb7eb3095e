/*
 * Runs the crop screen: it builds its views in code, shows the picture, or a checkered background
 * for a blank canvas, at the picture's aspect, and lets the user pick a ratio or template from a
 * strip and drag a crop window. The window's position lives only in the constants of four
 * constraints, read by insets and written by setInsets. Picking an entry resets them through
 * CropGeometry::insetsForAspect, pans move or resize them, and a change of the image view's size
 * rescales them. Done turns the window into output through CropGeometry and hands it once to the
 * delegate.
 */
#include "ImageSources/CropViewController.h"

#include "ImageSources/CropCollectionViewCell.h"
#include "ImageSources/CropCornerView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

#include <utility>

using namespace quorbel;

namespace {
// Turning off autoresizing translation leaves only the anchors set here to place the view;
// returning it lets creation and setup share one expression.
std::shared_ptr<ui::View> noMask(std::shared_ptr<ui::View> view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}
// Returns the constraint so a lowered priority can be set inline in an activate list.
std::shared_ptr<ui::LayoutConstraint> withPriority(std::shared_ptr<ui::LayoutConstraint> constraint,
                                                   ui::LayoutPriority priority) {
    constraint->setPriority(priority);
    return constraint;
}
} // namespace

std::shared_ptr<CropViewController> CropViewController::make() {
    // The controller must be owned by a shared pointer because its layout and viewDidLoad call
    // shared_from_this.
    return std::shared_ptr<CropViewController>(new CropViewController());
}

CropViewController::CropViewController()
    : model([](const std::string& name) { return ui::ImageAssets::named(name); }) {
    modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
}

// --- The "CropViewController" layout -----------------------------------------------------------------------

std::shared_ptr<ui::View> CropViewController::loadFromNib() {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    root->setBackgroundColor(ui::Color::black());
    // The builders run in this order because each anchors to a view the one before stored: the
    // image area sits below cancelButton_, and the segment area below middleContainer.
    makeButtons(root);
    makeImageArea(root);
    makeStrip(root);
    return root;
}

void CropViewController::makeButtons(const std::shared_ptr<ui::View>& root) {
    auto self = std::static_pointer_cast<CropViewController>(shared_from_this());
    auto button = [&](const std::string& title, void (CropViewController::*action)(ui::Control&)) {
        auto b = ui::Button::make(ui::ButtonType::system);
        b->setTitle(title);
        b->setTitleColor(ui::Color::white());
        b->titleLabel()->setFont(ui::Font::boldSystemFont(17));
        b->addTarget<CropViewController, ui::Control>(self, action, ui::ControlEvent::touchUpInside);
        root->addSubview(noMask(b));
        return b;
    };
    auto cancel = button(foundation::localized("Cancel", "Cancel"), &CropViewController::onCancel);
    auto done = button(foundation::localized("Done", "Done"), &CropViewController::onDone);
    // Cancel and Done are 80 × 44, 8 points from the top and 16 from their sides.
    ui::LayoutConstraint::activate({
        cancel->topAnchor().constraintEqualTo(root->topAnchor(), 8),
        cancel->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        cancel->heightAnchor().constraintEqualToConstant(44),
        cancel->widthAnchor().constraintEqualToConstant(80),
        done->topAnchor().constraintEqualTo(root->topAnchor(), 8),
        done->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
        done->heightAnchor().constraintEqualToConstant(44),
        done->widthAnchor().constraintEqualToConstant(80),
    });
    cancelButton_ = cancel;
    doneButton_ = done;
}

void CropViewController::makeImageArea(const std::shared_ptr<ui::View>& root) {
    auto middle = noMask(std::make_shared<ui::View>());
    root->addSubview(middle);
    auto area = std::make_shared<ui::ImageView>();
    area->setContentMode(ui::ContentMode::scaleToFill);
    noMask(area);
    middle->addSubview(area);
    // The area is centred in middle and kept at least 32 points smaller on each axis. The
    // high-priority equal constraints make it grow until one axis reaches that limit, and the
    // aspect constraint from viewDidLoad sets the other. Example: in the 375 × 667 root, middle
    // spans y 60 to 519, so a 4:3 picture gets 343 × 257.25.
    ui::LayoutConstraint::activate({
        middle->topAnchor().constraintEqualTo(cancelButton_->bottomAnchor(), 8),
        middle->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        middle->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        middle->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -148),
        area->centerXAnchor().constraintEqualTo(middle->centerXAnchor()),
        area->centerYAnchor().constraintEqualTo(middle->centerYAnchor()),
        area->widthAnchor().constraintLessThanOrEqualTo(middle->widthAnchor(), 1, -32),
        area->heightAnchor().constraintLessThanOrEqualTo(middle->heightAnchor(), 1, -32),
        withPriority(area->widthAnchor().constraintEqualTo(middle->widthAnchor(), 1, -32),
                     ui::LayoutPriorityDefaultHigh),
        withPriority(area->heightAnchor().constraintEqualTo(middle->heightAnchor(), 1, -32),
                     ui::LayoutPriorityDefaultHigh),
    });
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    std::weak_ptr<CropViewController> weakSelf =
        std::static_pointer_cast<CropViewController>(shared_from_this());
    // The pan sits on middle, not on the window, which ignores touches, so a drag that starts just
    // outside the border still reaches it. The controller is captured weakly, so the recognizer
    // does not keep it alive.
    pan->addTarget([weakSelf](ui::GestureRecognizer& gesture) {
        if (auto self = weakSelf.lock())
            self->handlePan(static_cast<ui::PanGestureRecognizer&>(gesture));
    });
    middle->addGestureRecognizer(pan);
    middleContainer = middle;
    imageView = area;
    makeCropWindow(area);
}

void CropViewController::makeCropWindow(const std::shared_ptr<ui::ImageView>& area) {
    auto window = noMask(std::make_shared<ui::View>());
    window->setBorderWidth(1);
    window->setBorderColor(ui::Color::white());
    window->setUserInteractionEnabled(false);
    area->addSubview(window);
    auto top = window->topAnchor().constraintEqualTo(area->topAnchor(), 0);
    auto leading = window->leadingAnchor().constraintEqualTo(area->leadingAnchor(), 0);
    // Bottom and trailing are written as area minus window, so all four constants are inward
    // distances matching CropGeometry::Insets; zeros make the window cover the whole image view.
    auto bottom = area->bottomAnchor().constraintEqualTo(window->bottomAnchor(), 0);
    auto trailing = area->trailingAnchor().constraintEqualTo(window->trailingAnchor(), 0);
    cropConstraints_ = {top, leading, bottom, trailing};
    ui::LayoutConstraint::activate(cropConstraints_);
    cropTop = top;
    cropLeading = leading;
    cropBottom = bottom;
    cropTrailing = trailing;
    const double corner = 14;
    // Markers 0 to 3 sit top-leading, top-trailing, bottom-leading and bottom-trailing: even
    // indices pin leading, odd trailing, the first two top and the rest bottom. Each sits 3 points
    // outside the window so it straddles the border.
    for (int i = 0; i < 4; ++i) {
        auto marker = CropCornerView::make({});
        marker->setBackgroundColor(ui::Color::white());
        noMask(marker);
        window->addSubview(marker);
        ui::LayoutConstraint::activate({
            marker->widthAnchor().constraintEqualToConstant(corner),
            marker->heightAnchor().constraintEqualToConstant(corner),
            i % 2 == 0 ? marker->leadingAnchor().constraintEqualTo(window->leadingAnchor(), -3)
                       : marker->trailingAnchor().constraintEqualTo(window->trailingAnchor(), 3),
            i < 2 ? marker->topAnchor().constraintEqualTo(window->topAnchor(), -3)
                  : marker->bottomAnchor().constraintEqualTo(window->bottomAnchor(), 3),
        });
    }
    cropWindow = window;
}

void CropViewController::makeStrip(const std::shared_ptr<ui::View>& root) {
    auto segmentArea = noMask(std::make_shared<ui::View>());
    root->addSubview(segmentArea);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->scrollDirection = ui::CollectionViewScrollDirection::horizontal;
    auto strip = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    strip->setBackgroundColor(ui::Color::black());
    strip->showsHorizontalScrollIndicator = false;
    noMask(strip);
    root->addSubview(strip);
    // The switch sits 12 points below middle at 240 × 32. The 76-point strip ends 16 points above
    // the bottom, inside the 148 points that middle leaves free.
    ui::LayoutConstraint::activate({
        segmentArea->topAnchor().constraintEqualTo(middleContainer.lock()->bottomAnchor(), 12),
        segmentArea->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        segmentArea->widthAnchor().constraintEqualToConstant(240),
        segmentArea->heightAnchor().constraintEqualToConstant(32),
        strip->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        strip->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        strip->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -16),
        strip->heightAnchor().constraintEqualToConstant(76),
    });
    cropSegmentContainer = segmentArea;
    collectionView = strip;
}

// --- Life cycle --------------------------------------------------------------------------------------------

void CropViewController::loadView() {
    setView(loadFromNib());
}

void CropViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto area = imageView.lock();
    // With no picture the aspect is 1 and a checkered background shows. Otherwise it is the
    // picture's width ÷ height: 4000 × 3000 makes the width 1.333 × the height.
    const double aspect = image ? image->size().width / image->size().height : 1.0;
    area->setImage(image ? image : ui::ImageAssets::named("checkered background"));
    aspectConstraint_ = area->widthAnchor().constraintEqualTo(area->heightAnchor(), aspect, 0);
    aspectConstraint_->setActive(true);

    cropSegment = CropSegmentView::loadFromNib();
    cropSegment->delegate = std::static_pointer_cast<CropViewController>(shared_from_this());
    auto container = cropSegmentContainer.lock();
    container->addSubview(cropSegment);
    cropSegment->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutViews views{{"v", cropSegment.get()}};
    ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|[v]|", ui::LayoutFormatOptions::none, {}, views));
    ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:|[v]|", ui::LayoutFormatOptions::none, {}, views));
    // Layout runs before select because style places the selector from the ratios button's frame,
    // which is empty until then.
    view()->layoutIfNeeded();
    cropSegment->select(0, false);

    // The strip opens on the ratios with their first entry selected; front needs model.ratios to
    // hold at least one entry.
    currentCrops = model.ratios;
    selectedCrop = currentCrops.front();
    auto strip = collectionView.lock();
    // Cells are registered under "cell", the identifier cellForItem dequeues.
    strip->registerCell([] { return CropCollectionViewCell::loadFromNib(); }, "cell");
    auto self = std::static_pointer_cast<CropViewController>(shared_from_this());
    strip->setDataSource(self);
    strip->setDelegate(self);
    strip->reloadData();
}

void CropViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // Invalidating the flow layout makes it ask sizeForItem and insetForSection again for the new
    // bounds.
    if (auto strip = collectionView.lock())
        strip->collectionViewLayout()->invalidateLayout();
    keepWindowOnPicture();
}

void CropViewController::keepWindowOnPicture() {
    auto area = imageView.lock();
    if (!area)
        return;
    const auto size = area->frame().size;
    // exchange stores the new size and returns the old one. The first pass only records it. An
    // unchanged or zero-sized previous size leaves the insets alone, the latter because
    // scaledInsets divides by it.
    const auto previous = std::exchange(laidOutImageSize_, size);
    if (!previous || *previous == size || previous->width <= 0 || previous->height <= 0)
        return;
    setInsets(CropGeometry::scaledInsets(insets(), *previous, size));
    // Forced layout shows the rescaled window within this same pass.
    view()->layoutIfNeeded();
}

// --- The strip ---------------------------------------------------------------------------------------------

int CropViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(currentCrops.size());
}

std::shared_ptr<ui::CollectionViewCell> CropViewController::cellForItem(ui::CollectionView& strip,
                                                                        ui::IndexPath indexPath) {
    auto cell = strip.dequeueReusableCell("cell", indexPath);
    const auto& crop = currentCrops[static_cast<std::size_t>(indexPath.item)];
    // Only a CropCollectionViewCell is configured, but the selection check applies to whatever
    // cell was dequeued.
    if (auto cropCell = std::dynamic_pointer_cast<CropCollectionViewCell>(cell))
        cropCell->configure(crop);
    // Each time the cell for the selected entry is made it is marked again, so the highlight
    // survives reuse and a return to its list.
    if (selectedCrop && *selectedCrop == crop) {
        cell->setSelected(true);
        strip.selectItem(indexPath, false, ui::CollectionViewScrollPosition::centeredVertically);
    }
    return cell;
}

std::optional<ui::Size> CropViewController::sizeForItem(ui::CollectionView& strip, ui::CollectionViewLayout&,
                                                        ui::IndexPath) {
    // Width 56 matches the cell width that stripInset assumes.
    return ui::Size{56, strip.bounds().size.height};
}

std::optional<ui::EdgeInsets> CropViewController::insetForSection(ui::CollectionView& strip,
                                                                  ui::CollectionViewLayout&, int) {
    const double inset =
        CropGeometry::stripInset(static_cast<int>(currentCrops.size()), strip.bounds().size.width);
    return ui::EdgeInsets{0, inset, 0, inset};
}

void CropViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
    // Each pick resets the window to the entry's aspect and drops any earlier drag.
    selectedCrop = currentCrops[static_cast<std::size_t>(indexPath.item)];
    std::optional<ui::Size> size;
    if (selectedCrop->size)
        size = ui::Size{selectedCrop->size->width, selectedCrop->size->height};
    applyCrop(size, selectedCrop->ratio);
}

void CropViewController::segmentChanged(int index) {
    // Any index other than 0 shows the templates. selectedCrop is kept, so the window stays as it
    // is until another entry is picked.
    currentCrops = index == 0 ? model.ratios : model.templates;
    if (auto strip = collectionView.lock()) {
        strip->selectItem(std::nullopt, false, ui::CollectionViewScrollPosition::none);
        strip->reloadData();
        // The other list opens at its first entry, not where this one was scrolled to.
        strip->setContentOffset(strip->minimumContentOffset());
    }
}

// --- The window --------------------------------------------------------------------------------------------

CropGeometry::Insets CropViewController::insets() const {
    // These four constants are the window's only stored position.
    return {cropTop.lock()->constant(), cropLeading.lock()->constant(), cropBottom.lock()->constant(),
            cropTrailing.lock()->constant()};
}

void CropViewController::setInsets(const CropGeometry::Insets& insets) {
    cropTop.lock()->setConstant(insets.top);
    cropLeading.lock()->setConstant(insets.leading);
    cropBottom.lock()->setConstant(insets.bottom);
    cropTrailing.lock()->setConstant(insets.trailing);
}

void CropViewController::applyCrop(std::optional<ui::Size> size, std::optional<double> ratio) {
    if (selectedCrop)
        panLockeResize = !selectedCrop->freeForm;
    auto area = imageView.lock();
    // Layout comes first so the area's frame is current. Entries without an aspect get zero
    // insets, which is the whole image.
    view()->layoutIfNeeded();
    setInsets(
        CropGeometry::insetsForAspect(size, ratio, area->frame().size).value_or(CropGeometry::Insets{}));
}

ui::Point CropViewController::keepWindowInside() {
    return CropGeometry::keepWindowInside(insets());
}

void CropViewController::clampFlaggedEdges() {
    // Uses the flags that beginPan set, so only the edges grabbed at the start of the drag are
    // clamped.
    setInsets(CropGeometry::clampFlaggedEdges(insets(), panFlags, imageView.lock()->frame().size,
                                              minimumWindowSide));
}

void CropViewController::beginPan(ui::PanGestureRecognizer& gesture) {
    panFlags = {false, false, false, false};
    panAll = false;
    auto window = cropWindow.lock();
    // The touch is measured in the window's coordinates, so a touch left of or above the window is
    // negative and still counts as near the leading or top edge.
    const ui::Point at = gesture.location(window.get());
    const double w = window->bounds().size.width, h = window->bounds().size.height;
    // An x below panZone flags leading and one above width − panZone flags trailing, and y does
    // the same for top and bottom. A corner therefore sets two flags.
    if (at.x < panZone)
        panFlags[1] = true;
    else if (at.x > w - panZone)
        panFlags[3] = true;
    if (at.y < panZone)
        panFlags[0] = true;
    else if (at.y > h - panZone)
        panFlags[2] = true;
    // A touch in the inner rectangle moves the whole window. When the window is 2 × panZone or
    // less on an axis, that rectangle is empty and a drag can only resize.
    const ui::Rect inner = ui::Rect(panZone, panZone, w - 2 * panZone, h - 2 * panZone);
    if (inner.size.width > 0 && inner.size.height > 0 && inner.contains(at))
        panAll = true;
}

void CropViewController::handlePan(ui::PanGestureRecognizer& gesture) {
    if (gesture.state() == ui::GestureRecognizerState::began)
        beginPan(gesture);
    if (gesture.state() == ui::GestureRecognizerState::changed) {
        const ui::Point t = gesture.translation(gesture.view());
        auto in = insets();
        // A move shifts opposite insets by the same amount, keeping the size, then takes back any
        // overshoot. Example: dragging 10 right with trailing at 4 gives trailing −6 and dx 6, so
        // leading gains only 4 and trailing ends at 0.
        if (panAll || panLockeResize) {
            in = {in.top + t.y, in.leading + t.x, in.bottom - t.y, in.trailing - t.x};
            const ui::Point d = CropGeometry::keepWindowInside(in);
            setInsets({in.top - d.y, in.leading - d.x, in.bottom + d.y, in.trailing + d.x});
        } else {
            // A resize moves only the flagged edges, then clamping stops them at the image and at
            // minimumWindowSide.
            if (panFlags[0])
                in.top += t.y;
            if (panFlags[1])
                in.leading += t.x;
            if (panFlags[2])
                in.bottom -= t.y;
            if (panFlags[3])
                in.trailing -= t.x;
            setInsets(in);
            clampFlaggedEdges();
        }
    }
    // Zeroing the translation each time means every changed call sees only the movement since the
    // one before.
    gesture.setTranslation({0, 0}, gesture.view());
}

// --- Done and Cancel ---------------------------------------------------------------------------------------

void CropViewController::onCancel(ui::Control&) {
    dismiss(true);
}

void CropViewController::onDone(ui::Control&) {
    // reported_ keeps a second Done tap from reporting again once the delegate has the result.
    if (reported_)
        return;
    // Forced layout makes the frames read below current.
    view()->layoutIfNeeded();
    if (image)
        reportImage();
    else
        reportBlank();
}

void CropViewController::reportBlank() {
    const auto size =
        CropGeometry::blankOutputSize(imageView.lock()->frame().size, cropWindow.lock()->frame());
    // A window with a zero side yields nothing. reported_ is set only after the delegate is told,
    // so a Done that did nothing can be tapped again.
    if (size.width <= 0 || size.height <= 0)
        return;
    auto d = delegate.lock();
    if (!d)
        return;
    reported_ = true;
    d->didCrop(*this, nullptr, selectedCrop, size);
}

void CropViewController::reportImage() {
    const auto area = imageView.lock()->frame().size;
    std::optional<ui::Size> target;
    if (selectedCrop && selectedCrop->size)
        target = ui::Size{selectedCrop->size->width, selectedCrop->size->height};
    // The picture's size in pixels, points × scale, which are the units output and render work in.
    const ui::Size imageSize{image->size().width * image->scale(), image->size().height * image->scale()};
    const auto out =
        CropGeometry::output(imageSize, target, area, cropWindow.lock()->frame(), maxRatioImageSize);
    auto rendered = CropGeometry::render(*image, out, area);
    // On failure the alert shows and reported_ stays false, so the user can move the window or
    // pick another entry and tap Done again.
    if (!rendered) {
        presentCropFailure();
        return;
    }
    auto d = delegate.lock();
    if (!d)
        return;
    reported_ = true;
    d->didCrop(*this, rendered, selectedCrop,
               ui::Size{static_cast<double>(out.width), static_cast<double>(out.height)});
}

// Nothing is reported: a project without its picture is never made in place of the crop.
void CropViewController::presentCropFailure() {
    auto alert = ui::AlertController::makeNotice(
        foundation::localized("Cannot Crop", "title of the alert when the crop cannot be drawn"),
        foundation::localized("This part of the picture cannot be made at the chosen size. Choose another "
                              "ratio or template, or move the crop window.",
                              "message of the alert when the crop cannot be drawn"));
    present(alert, true);
}
