/*
 * Drives the start screen: a collection view of stored projects with a header, a placeholder while
 * the list is empty, and a white bottom panel. The panel's height constraint switches between the
 * collapsed tile and the expanded source panel. loadView builds the views and constraints that
 * viewDidLoad and every later method rely on, so it must run first. The projects vector is the
 * grid's only data source and must change in step with grid updates. Taps on the tile, overlay,
 * cells, header and pop-up come back here as targets and delegate calls.
 */
#include "HomeProjects/HomeProjectsViewController.h"

#include <cstdio>

#include "HomeProjects/HomeProjectNewView.h"
#include "HomeProjects/HomeProjectsGrid.h"
#include "HomeProjects/ProjectsStoreHost.h"
#include "HomeProjects/WebLinks.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TraitCollection.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/LinkOpener.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel;

namespace {
// Bottom panel height while only the new-project tile shows.
constexpr double kCollapsedHeight = 74;
// Bottom panel height while the source panel is open; showSourcePanel and hideSourcePanel animate
// between the two heights.
constexpr double kExpandedHeight = 200;
// Height of the grid header. The placeholder is pinned this far below the grid's top so the header
// stays visible above it.
constexpr double kHeaderHeight = 80;
const ui::Color kBackground = ui::Color::rgba(0.13, 0.14, 0.15);

ui::AnimationOptions easeOut() {
    return ui::AnimationOptions{ui::AnimationOptions::curveEaseOut};
}

// Formats a number for the visual-format strings with %g, so 80 becomes "80" and 140.5 becomes
// "140.5".
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The bars in the format refer to the view's superview, so the view must already be added. The
// name v in the format is bound to it.
void activate(const std::string& format, const std::shared_ptr<ui::View>& view) {
    ui::LayoutConstraint::activate(
        ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, {}, {{"v", view.get()}}));
}
} // namespace

// Constructed through make so the controller is owned by a shared_ptr, which self() and every weak
// capture depend on.
std::shared_ptr<HomeProjectsViewController> HomeProjectsViewController::make() {
    return std::shared_ptr<HomeProjectsViewController>(new HomeProjectsViewController());
}

HomeProjectsViewController::HomeProjectsViewController() = default;
HomeProjectsViewController::~HomeProjectsViewController() = default;

// Works only once make has handed out the owning pointer; it is used to register the controller as
// target and delegate.
std::shared_ptr<HomeProjectsViewController> HomeProjectsViewController::self() {
    return std::static_pointer_cast<HomeProjectsViewController>(shared_from_this());
}

void HomeProjectsViewController::loadView() {
    ui::ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(kBackground);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->minimumInteritemSpacing = 0;
    // The grid fills the root through autoresizing and resizes with it; the bottom views are
    // placed with constraints instead.
    grid_ = std::make_shared<ui::CollectionView>(root->bounds(), layout);
    grid_->setBackgroundColor(kBackground);
    grid_->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    root->addSubview(grid_);

    bottom_ = std::make_shared<ui::View>();
    bottom_->setBackgroundColor(ui::Color::white(1));
    bottom_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bottom_);
    // bottomSafe_ fills the strip under the bottom safe-area inset, and bottom_ sits directly on
    // top of it, so the panel grows upward from the inset.
    bottomSafe_ = std::make_shared<ui::View>();
    bottomSafe_->setBackgroundColor(ui::Color::white(1));
    bottomSafe_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bottomSafe_);
    bottomHeight_ = bottom_->heightAnchor().constraintEqualToConstant(kCollapsedHeight);
    // The inset is read once, when loadView runs.
    double safeBottom = root->safeAreaInsets().bottom;
    ui::LayoutConstraint::activate({
        bottomHeight_,
        bottom_->leftAnchor().constraintEqualTo(root->leftAnchor()),
        bottom_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        bottom_->bottomAnchor().constraintEqualTo(bottomSafe_->topAnchor()),
        bottomSafe_->leftAnchor().constraintEqualTo(root->leftAnchor()),
        bottomSafe_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        bottomSafe_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        bottomSafe_->heightAnchor().constraintEqualToConstant(safeBottom),
    });
    // Publishes the views and the constraint through weak fields; the private members keep
    // ownership.
    bottomContainer = bottom_;
    bottomContainerSafe = bottomSafe_;
    bottomContainerHeight = bottomHeight_;
    collectionView = grid_;
}

void HomeProjectsViewController::viewDidLoad() {
    // Needs bottom_ from loadView; the tile is added before the grid is configured.
    addNewProjectTile(false);
    grid_->registerCell([] { return HomeProjectCell::make(); }, "cell");
    grid_->registerSupplementaryView([] { return HomeProjectHeader::make(); },
                                     ui::collectionElementKindSectionHeader, "header");
    // The data source and delegate are set before loadProjects calls reloadData.
    grid_->setDataSource(self());
    grid_->setDelegate(self());
    loadProjects();
}

void HomeProjectsViewController::pinToEdges(const std::shared_ptr<ui::View>& view) {
    // Autoresizing translation is turned off so the pinning constraints alone place the view.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate("V:|[v]|", view);
    activate("H:|[v]|", view);
}

void HomeProjectsViewController::addNewProjectTile(bool fadeIn) {
    auto tile = HomeProjectNewView::loadFromNib();
    // Kept weakly; bottom_ owns the tile once it is added.
    newView = tile;
    if (fadeIn)
        tile->setAlpha(0);
    bottom_->addSubview(tile);
    // Tapping opens the source panel, which removes this tile. Closing the panel adds a fresh one.
    tile->addTarget(self(), &HomeProjectsViewController::showSourcePanel, ui::ControlEvent::touchUpInside);
    pinToEdges(tile);
    // Fades in over 0.1 s after a 0.1 s delay, while the closing panel fades out.
    if (fadeIn)
        ui::View::animate(0.1, 0.1, easeOut(), [tile] { tile->setAlpha(1); });
}

void HomeProjectsViewController::loadProjects() {
    auto host = ProjectsStoreHost::current();
    // With no store host the grid is left as it was, and only the placeholder check runs.
    if (!host) {
        updateEmptyView();
        return;
    }
    std::optional<store::StoreError> error;
    auto fetched = host->persistentContainer()->viewContext()->fetchObjects<ProjectМО>(
        ProjectМО::fetchRequest(), &error);
    // On a fetch error the message goes to the console, and projects keeps its previous contents.
    if (error) {
        foundation::console::print(error->localizedDescription);
        updateEmptyView();
        return;
    }
    // Sorted before the reload so items appear newest change first.
    projects = sortedByLastUpdate(std::move(fetched));
    grid_->reloadData();
    updateEmptyView();
}

void HomeProjectsViewController::updateEmptyView() {
    // Only an empty list gets a placeholder. An existing one is replaced, so at most one is on
    // screen.
    if (!projects.empty())
        return;
    if (noProjectsView)
        noProjectsView->removeFromSuperview();
    noProjectsView = NoProjectsView::loadFromNib();
    noProjectsView->delegate = self();
    // Placed above the grid so it covers the empty item area.
    view()->insertSubviewAbove(noProjectsView, grid_);
    noProjectsView->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate("H:|[v]|", noProjectsView);
    // The top gap is the grid's y plus the header height. With the grid at y 0, the format is
    // V:|-80-[v]|.
    activate("V:|-" + decimal(grid_->frame().origin.y + kHeaderHeight) + "-[v]|", noProjectsView);
    view()->layoutIfNeeded();
}

int HomeProjectsViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(projects.size());
}

std::shared_ptr<ui::CollectionViewCell> HomeProjectsViewController::cellForItem(ui::CollectionView& grid,
                                                                                ui::IndexPath indexPath) {
    // Relies on "cell" being registered with HomeProjectCell in viewDidLoad.
    auto cell = std::dynamic_pointer_cast<HomeProjectCell>(grid.dequeueReusableCell("cell", indexPath));
    // at throws for an item beyond projects. Each change to projects made here is followed by a
    // reload or deleteItems, keeping the two in step.
    const auto& project = projects.at(static_cast<std::size_t>(indexPath.item));
    if (auto image = cell->imageView.lock())
        image->setImage(project->preview());
    cell->delegate = self();
    if (auto label = cell->dateLabel.lock()) {
        auto date = project->dateLastUpdate();
        // An undated project shows an empty label; a dated one gets two leading spaces before the
        // formatted date.
        label->setText(date ? "  " + projectDateText(*date) : "");
    }
    cell->contentView()->setBackgroundColor(ui::Color::systemGray());
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
HomeProjectsViewController::viewForSupplementaryElement(ui::CollectionView& grid, const std::string& kind,
                                                        ui::IndexPath indexPath) {
    auto header = std::dynamic_pointer_cast<HomeProjectHeader>(
        grid.dequeueReusableSupplementaryView(kind, "header", indexPath));
    // The header becomes the controller's delegate on each dequeue, so reused headers also report
    // here.
    if (header)
        header->delegate = self();
    return header;
}

void HomeProjectsViewController::didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) {
    openSelectedProject(grid, indexPath);
}

void HomeProjectsViewController::openSelectedProject(ui::CollectionView& grid, ui::IndexPath indexPath) {
    // Grid interaction is switched off on the first tap, so another project can't be opened while
    // this one opens.
    grid.setUserInteractionEnabled(false);
    auto d = delegate.lock();
    if (!d)
        return;
    d->openProject(*this, projects.at(static_cast<std::size_t>(indexPath.item)));
}

namespace {
// The size class comes from the grid's own width, so item size and line spacing follow the grid
// rather than the screen.
HomeProjectsGridMetrics metricsFor(ui::CollectionView& grid) {
    double width = grid.bounds().size.width;
    return homeProjectsGridMetrics(width, ui::horizontalSizeClass(width));
}
} // namespace

// Items are square, with the side from homeProjectsGridMetrics: 177.5 by 177.5 in a 375-point
// compact grid.
std::optional<ui::Size> HomeProjectsViewController::sizeForItem(ui::CollectionView& grid,
                                                                ui::CollectionViewLayout&, ui::IndexPath) {
    double side = metricsFor(grid).itemSide;
    return ui::Size{side, side};
}

std::optional<double> HomeProjectsViewController::minimumLineSpacingForSection(ui::CollectionView& grid,
                                                                               ui::CollectionViewLayout&,
                                                                               int) {
    return metricsFor(grid).spacing;
}

std::optional<ui::EdgeInsets> HomeProjectsViewController::insetForSection(ui::CollectionView&,
                                                                          ui::CollectionViewLayout&, int) {
    // Leaves 102 points below the last row.
    return ui::EdgeInsets{0, 0, 102, 0};
}

std::optional<ui::Size> HomeProjectsViewController::referenceSizeForHeader(ui::CollectionView& grid,
                                                                           ui::CollectionViewLayout&, int) {
    // The header spans the grid's full width at kHeaderHeight.
    return ui::Size{grid.bounds().size.width, kHeaderHeight};
}

void HomeProjectsViewController::showProjectOptions(HomeProjectCell& cell) {
    // A cell no longer in the grid yields no index path, and no sheet is shown.
    auto indexPath = grid_->indexPath(cell);
    if (!indexPath)
        return;
    auto sheet = ui::AlertController::make(foundation::localized("Project options", "Project options"),
                                           std::nullopt, ui::AlertControllerStyle::actionSheet);
    std::weak_ptr<HomeProjectsViewController> weak = self();
    // The index is captured now; deleteProject checks it against projects again when Delete is
    // chosen.
    auto at = *indexPath;
    sheet->addAction(ui::AlertAction::make(foundation::localized("Delete", "Delete project"),
                                           ui::AlertActionStyle::destructive, [weak, at](ui::AlertAction&) {
                                               if (auto browser = weak.lock())
                                                   browser->deleteProject(at);
                                           }));
    sheet->addAction(
        ui::AlertAction::make(foundation::localized("Cancel", "Cancel"), ui::AlertActionStyle::cancel));
    // Where the sheet shows as a popover, it is anchored to the cell grown by 10 points on each
    // side.
    if (auto* popover = sheet->popoverPresentationController()) {
        popover->sourceView = std::static_pointer_cast<ui::View>(cell.shared_from_this());
        popover->sourceRect = cell.bounds().insetBy(-10, -10);
    }
    present(sheet, true);
}

void HomeProjectsViewController::deleteProject(ui::IndexPath indexPath) {
    auto host = ProjectsStoreHost::current();
    auto index = static_cast<std::size_t>(indexPath.item);
    if (!host || index >= projects.size())
        return;
    // The store object is deleted and saved first. projects is trimmed before deleteItems so that
    // numberOfItems already reports the reduced count when the grid updates.
    host->persistentContainer()->viewContext()->deleteObject(projects[index]);
    host->saveContext();
    projects.erase(projects.begin() + static_cast<std::ptrdiff_t>(index));
    grid_->deleteItems({indexPath});
    // Shows the placeholder once the last project is gone.
    updateEmptyView();
}

void HomeProjectsViewController::showSourcePanel(ui::Control& tileControl) {
    auto tile = std::static_pointer_cast<ui::View>(tileControl.shared_from_this());
    // The tile fades out over 0.1 s and leaves the hierarchy when done.
    ui::View::animate(
        0.1, 0, easeOut(), [tile] { tile->setAlpha(0); }, [tile](bool) { tile->removeFromSuperview(); });

    // Edge pinning replaces the initial 10 by 10 frame. The overlay sits under bottom_, so it dims
    // the grid but not the panel.
    auto overlay = std::make_shared<ui::Control>(ui::Rect{0, 0, 10, 10});
    overlay->setBackgroundColor(ui::Color::white(0, 0.5));
    view()->insertSubviewBelow(overlay, bottom_);
    overlay->setAlpha(0);
    overlay->addTarget(self(), &HomeProjectsViewController::hideSourcePanel, ui::ControlEvent::touchUpInside);
    pinToEdges(overlay);
    // Laying out before the animation gives the overlay its full size at once, so the animation
    // changes only the height and the alpha.
    view()->layoutIfNeeded();
    overlay_ = overlay;

    auto root = view();
    auto height = bottomHeight_;
    // Changing the constant inside the block and calling layoutIfNeeded animates the panel from 74
    // to 200 points.
    ui::View::animate(0.2, 0, easeOut(), [root, height, overlay] {
        height->setConstant(kExpandedHeight);
        overlay->setAlpha(1);
        root->layoutIfNeeded();
    });

    auto panel = HomeProjectSourceView::loadFromNib();
    // Kept weakly so hideSourcePanel can find the panel; bottom_ owns it.
    sourceView = panel;
    panel->delegate = self();
    panel->setAlpha(0);
    bottom_->addSubview(panel);
    pinToEdges(panel);
    // Fades in after 0.1 s, while the panel is still growing.
    ui::View::animate(0.1, 0.1, easeOut(), [panel] { panel->setAlpha(1); });
}

void HomeProjectsViewController::hideSourcePanel(ui::Control& overlayControl) {
    auto overlay = std::static_pointer_cast<ui::View>(overlayControl.shared_from_this());
    // Nothing fades if the panel is already gone.
    if (auto panel = sourceView.lock()) {
        ui::View::animate(
            0.1, 0, easeOut(), [panel] { panel->setAlpha(0); },
            [panel](bool) { panel->removeFromSuperview(); });
    }
    auto root = view();
    auto height = bottomHeight_;
    // The overlay fade and the return to 74 points run together; the overlay is removed once the
    // animation ends.
    ui::View::animate(
        0.2, 0, easeOut(),
        [root, height, overlay] {
            overlay->setAlpha(0);
            height->setConstant(kCollapsedHeight);
            root->layoutIfNeeded();
        },
        [overlay](bool) { overlay->removeFromSuperview(); });
    // A new tile replaces the one removed when the panel opened.
    addNewProjectTile(true);
}

void HomeProjectsViewController::viewDidLayoutSubviews() {
    auto width = bottom_->bounds().size.width;
    // Rounds only the top corners, at 13 points. The 250-point mask is taller than the 200-point
    // expanded panel, so the whole panel stays visible.
    bottom_->setMaskPath(ui::BezierPath::roundedRect(
        {0, 0, width, 250}, ui::BezierPath::topLeft | ui::BezierPath::topRight, {13, 13}));
    // Invalidated on each layout so item sizes are recomputed for the grid's current width.
    grid_->collectionViewLayout()->invalidateLayout();
}

void HomeProjectsViewController::viewDidAppear(bool) {
    // Shown on each appearance until closeInstagramPopup records the flag.
    if (!foundation::UserDefaults::standard()->boolean("hasShownInstagram").value_or(false))
        showInstagramPopup();
    // With no bottom inset, the safe-area strip is hidden.
    if (view()->safeAreaInsets().bottom == 0)
        bottomSafe_->setHidden(true);
}

void HomeProjectsViewController::showInstagramPopup() {
    auto popup = InstagramPopup::loadFromNib();
    auto root = view();
    root->addSubview(popup);
    popup->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate("H:|[v]|", popup);
    auto insets = root->safeAreaInsets();
    foundation::console::print("top: " + decimal(insets.top) + ", bottom: " + decimal(insets.bottom));
    // The height covers the top inset plus 60 points: a 47-point inset gives a 107-point pop-up.
    double height = insets.top + 60;
    activate("V:|[v(==" + decimal(height) + ")]", popup);
    popup->delegate = self();
    // Starts shifted up by its own height, fully off screen, then slides in over 0.4 s after a 2 s
    // delay.
    popup->setTransform(ui::AffineTransform::translation(0, -height));
    root->layoutIfNeeded();
    ui::View::animate(0.4, 2.0, easeOut(), [popup] { popup->setTransform(ui::AffineTransform::identity()); });
    // Kept weakly; the root view owns the pop-up.
    popup_ = popup;
}

// The flag is stored before the pop-up leaves, so it stays away on later appearances; the result
// of set is discarded.
void HomeProjectsViewController::closeInstagramPopup(InstagramPopup& popupView) {
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    auto popup = std::static_pointer_cast<ui::View>(popupView.shared_from_this());
    // Slides up by its current frame height and is removed once the slide ends.
    double height = popup->frame().size.height;
    ui::View::animate(
        0.3, [popup, height] { popup->setTransform(ui::AffineTransform::translation(0, -height)); },
        [popup](bool) { popup->removeFromSuperview(); });
}

void HomeProjectsViewController::followInstagram() {
    // The app link is preferred, with the web page as the fallback.
    ui::LinkOpener::openPreferringApp(WebLinks::instagramAppLink(), WebLinks::instagramWeb(), self());
}

// This controller is the one that presents About.
std::shared_ptr<ui::ViewController> HomeProjectsViewController::aboutPresenter() {
    return self();
}

void HomeProjectsViewController::openTutorialsPage() {
    ui::LinkOpener::open(WebLinks::tutorials("home"), self());
}
