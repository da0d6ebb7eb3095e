/*
 * Implements a stack navigation container: an ordered stack of child controllers, a bar showing
 * the top one's navigation item, and a slide between the outgoing and incoming views. Navigation
 * items live in a file-level table keyed by controller address, with a weak owner, so any
 * controller can get one without storing it. Push, pop, popToRoot and setViewControllers change
 * stack_ first, then call show, which adopts the incoming child, refreshes the bar and swaps the
 * views. Controllers that left the stack are detached afterwards. The bar's buttons call back into
 * the top item's bar button items or pop.
 */
#include "platform/ui/containers/NavigationController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

namespace {

struct ItemEntry {
    // Lets a lookup tell when a new controller has taken a freed controller's address, so its item
    // is not inherited.
    std::weak_ptr<const ViewController> owner;
    std::shared_ptr<NavigationItem> item;
};

std::map<const ViewController*, ItemEntry>& itemTable() {
    static std::map<const ViewController*, ItemEntry> table;
    return table;
}

std::string systemTitle(BarButtonSystemItem item) {
    switch (item) {
    case BarButtonSystemItem::done:
        return foundation::localized("Done");
    case BarButtonSystemItem::cancel:
        return foundation::localized("Cancel");
    case BarButtonSystemItem::edit:
        return foundation::localized("Edit");
    case BarButtonSystemItem::save:
        return foundation::localized("Save");
    case BarButtonSystemItem::add:
        // Not localized; every other case goes through foundation::localized.
        return "+";
    case BarButtonSystemItem::close:
        return foundation::localized("Close");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace

BarButtonItem::BarButtonItem(std::string titleText, BarButtonItemStyle itemStyle, Action handler)
    : title(std::move(titleText)), style(itemStyle), action(std::move(handler)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action handler)
    : title(systemTitle(item)),
      style(item == BarButtonSystemItem::done ? BarButtonItemStyle::done : BarButtonItemStyle::plain),
      systemItem(item), action(std::move(handler)) {}

void NavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    left_ = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    right_ = std::move(item);
    changed();
}

// onChange_ is set by NavigationController::updateBar, so edits to an item refresh the bar.
void NavigationItem::changed() {
    if (onChange_)
        onChange_();
}

std::shared_ptr<NavigationItem> navigationItem(const ViewController& controller) {
    auto& table = itemTable();
    // Entries whose controller is gone are dropped on every lookup, which keeps the table from
    // growing with dead addresses.
    std::erase_if(table, [](const auto& kv) { return kv.second.owner.expired(); });
    auto& entry = table[&controller];
    // A new item is made on first use, or when the address now belongs to a different controller
    // than the recorded owner.
    if (!entry.item || entry.owner.expired()) {
        entry.owner = controller.weak_from_this();
        entry.item = std::make_shared<NavigationItem>();
    }
    return entry.item;
}

std::shared_ptr<NavigationController> navigationController(const ViewController& controller) {
    // Starts at the parent, so a NavigationController passed in is not returned for itself.
    for (auto vc = controller.parent(); vc; vc = vc->parent()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc))
            return nav;
    }
    return nullptr;
}

NavigationBar::NavigationBar() : titleLabel_(std::make_shared<Label>()) {
    setBackgroundColor(Color::white(0.97));
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setBackgroundColor(std::nullopt);
    leftButton_ = Button::make(ButtonType::system);
    rightButton_ = Button::make(ButtonType::system);
}

void NavigationBar::didMoveToSuperview() {
    attachSubviewsOnce(*this, {titleLabel_, leftButton_, rightButton_});
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // Also done here, so the subviews are attached whichever of the two calls comes first.
    attachSubviewsOnce(*this, {titleLabel_, leftButton_, rightButton_});
    Rect b = bounds();
    // Both sides are as wide as the longer shown button title needs (at least 88 pt, at most a third of the
    // bar), so that neither title is cut; the bar's title stays centred in what is left. Each button hugs its
    // title (44 pt at least, for a finger) at its edge of the bar, so a screen's left button is where every
    // other screen's is, whatever the right one holds.
    double side = 88;
    for (const auto& button : {leftButton_, rightButton_})
        if (!button->isHidden())
            side = std::max(side, std::ceil(button->intrinsicContentSize().width));
    // Example: a bar 600 wide with button titles 60 and 120 gives side 120 (under 600/3 = 200).
    // The left button is 60 wide at x 8, the right is 120 wide at x 472, and the title runs from
    // 128 with width 344.
    side = std::min(side, std::max(88.0, b.size.width / 3));
    auto width = [side](const Button& button) {
        return std::min(side, std::max(44.0, std::ceil(button.intrinsicContentSize().width)));
    };
    leftButton_->setFrame({8, 0, width(*leftButton_), b.size.height});
    const double right = width(*rightButton_);
    rightButton_->setFrame({b.size.width - 8 - right, 0, right, b.size.height});
    // Width is clamped at 0 for bars narrower than both sides.
    titleLabel_->setFrame({side + 8, 0, std::max(0.0, b.size.width - 2 * (side + 8)), b.size.height});
}

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) {
    // A null root leaves the stack empty.
    if (root)
        stack_.push_back(root);
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>();
        // The handlers hold the controller weakly, so the bar it owns does not keep it alive.
        std::weak_ptr<ViewController> weak = weak_from_this();
        bar_->leftButton_->addTarget(
            [weak](Control&) {
                auto self = std::static_pointer_cast<NavigationController>(weak.lock());
                if (!self || !self->topViewController())
                    return;
                auto item = navigationItem(*self->topViewController());
                // An item's own left button wins. Otherwise the button pops, under the same rule
                // updateBar uses to show the back title.
                if (item->leftBarButtonItem())
                    item->leftBarButtonItem()->perform();
                else if (self->stack_.size() > 1 && !item->hidesBackButton)
                    self->popViewController(true);
            },
            ControlEvent::touchUpInside);
        bar_->rightButton_->addTarget(
            [weak](Control&) {
                auto self = std::static_pointer_cast<NavigationController>(weak.lock());
                if (!self || !self->topViewController())
                    return;
                if (auto right = navigationItem(*self->topViewController())->rightBarButtonItem())
                    right->perform();
            },
            ControlEvent::touchUpInside);
    }
    return bar_;
}

void NavigationController::loadView() {
    // The 320 by 480 frame only stands until layout. The bar is added first so show can insert
    // content views below it.
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    root->setBackgroundColor(Color::white());
    setView(root);
    root->addSubview(navigationBar());
    if (auto top = topViewController())
        show(top, nullptr, false, true);
}

Rect NavigationController::contentFrame() const {
    auto root = viewIfLoaded();
    if (!root)
        return {};
    Rect b = root->bounds();
    // With the bar hidden, content starts at the top of the bounds and ignores the safe area; its
    // height is never below 0.
    double top = barHidden_ ? 0 : root->safeAreaInsets().top + NavigationBar::kHeight;
    return {b.origin.x, b.origin.y + top, b.size.width, std::max(0.0, b.size.height - top)};
}

void NavigationController::viewWillLayoutSubviews() {
    auto root = viewIfLoaded();
    if (!root || !bar_)
        return;
    Rect b = root->bounds();
    bar_->setFrame(
        {b.origin.x, b.origin.y + root->safeAreaInsets().top, b.size.width, NavigationBar::kHeight});
    bar_->setHidden(barHidden_);
    // Only a top view already placed in this root is moved; a view that is elsewhere keeps its
    // frame.
    if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == root)
        top->view()->setFrame(contentFrame());
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top)
        return nullptr;
    auto vc = top;
    // Follows the chain of presented controllers to the last one.
    while (auto presented = vc->presentedViewController())
        vc = presented;
    return vc;
}

void NavigationController::updateBar() {
    auto top = topViewController();
    if (!bar_ || !top)
        return;
    auto item = navigationItem(*top);
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Set anew on each update of the current top's item; the hook always refreshes from whatever
    // is on top when it runs.
    item->onChange_ = [weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
            self->updateBar();
    };
    // An empty item title falls back to the controller's own title.
    bar_->titleLabel_->setText(item->title().empty() ? top->title : item->title());
    std::string leftTitle;
    if (auto left = item->leftBarButtonItem())
        leftTitle = left->title;
    else if (stack_.size() > 1 && !item->hidesBackButton)
        leftTitle = "‹ " + foundation::localized("Back");
    bar_->leftButton_->setTitle(leftTitle);
    bar_->leftButton_->setHidden(leftTitle.empty());
    auto right = item->rightBarButtonItem();
    bar_->rightButton_->setTitle(right ? right->title : "");
    bar_->rightButton_->setHidden(!right);
    if (right)
        bar_->rightButton_->setEnabled(right->isEnabled);
    bar_->setNeedsLayout();
}

void NavigationController::show(const std::shared_ptr<ViewController>& incoming,
                                const std::shared_ptr<ViewController>& outgoing, bool animated,
                                bool forward) {
    auto root = viewIfLoaded();
    // A controller is adopted the first time it is shown. The bar updates even before the view is
    // loaded.
    if (incoming && incoming->parent().get() != this) {
        addChild(incoming);
        incoming->didMove(shared_from_this());
    }
    updateBar();
    if (!root)
        return;
    Rect frame = contentFrame();
    std::shared_ptr<View> outView = outgoing && outgoing->isViewLoaded() ? outgoing->view() : nullptr;
    if (!incoming) {
        if (outView)
            outView->removeFromSuperview();
        return;
    }
    auto inView = incoming->view();
    if (inView->superview() != root)
        root->insertSubviewBelow(inView, bar_);
    // Without animation, or with nothing to slide against, the swap is immediate; the same view
    // shown again is not removed.
    if (!animated || !outView || !View::areAnimationsEnabled()) {
        inView->setFrame(frame);
        if (outView && outView != inView)
            outView->removeFromSuperview();
        return;
    }
    double w = frame.size.width;
    // With width 320: a push starts the incoming view at x 320 and moves the outgoing one to -96;
    // a pop starts the incoming at -96 and moves the outgoing to 320.
    View::performWithoutAnimation([&] { inView->setFrame(frame.offsetBy(forward ? w : -w * 0.3, 0)); });
    std::weak_ptr<View> weakOut = outView;
    std::weak_ptr<View> weakIn = inView;
    View::animate(
        0.3, 0, AnimationOptions{},
        [&] {
            inView->setFrame(frame);
            outView->setFrame(frame.offsetBy(forward ? -w * 0.3 : w, 0));
        },
        [weakOut, weakIn](bool) {
            auto out = weakOut.lock();
            if (out && out != weakIn.lock())
                out->removeFromSuperview();
        });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    // Null controllers and controllers already on the stack are ignored.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        return;
    auto outgoing = topViewController();
    stack_.push_back(controller);
    show(controller, outgoing, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() <= 1)
        return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    // The view switch runs before the popped controller is detached, so its view is still there to
    // slide out; the return value keeps it alive.
    show(topViewController(), popped, animated, false);
    popped->willMove(nullptr);
    popped->removeFromParent();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    std::vector<std::shared_ptr<ViewController>> popped;
    if (stack_.size() <= 1)
        return popped;
    auto outgoing = stack_.back();
    // Every controller but the root, in bottom-to-top order.
    popped.assign(stack_.begin() + 1, stack_.end());
    stack_.resize(1);
    show(stack_.front(), outgoing, animated, false);
    for (auto& vc : popped) {
        vc->willMove(nullptr);
        vc->removeFromParent();
    }
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    auto outgoing = topViewController();
    auto old = stack_;
    stack_.clear();
    for (auto& vc : controllers) {
        // Nulls and repeats are dropped; the first occurrence keeps its place.
        if (vc && std::find(stack_.begin(), stack_.end(), vc) == stack_.end())
            stack_.push_back(vc);
    }
    for (auto& vc : old) {
        // The outgoing controller is skipped here so show can still animate its view; it is
        // detached below if it is no longer on the stack.
        if (std::find(stack_.begin(), stack_.end(), vc) == stack_.end() && vc != outgoing) {
            vc->willMove(nullptr);
            vc->removeFromParent();
        }
    }
    auto incoming = topViewController();
    // When the top is unchanged, only the bar is refreshed.
    if (incoming != outgoing)
        show(incoming, outgoing, animated, true);
    else
        updateBar();
    if (outgoing && std::find(stack_.begin(), stack_.end(), outgoing) == stack_.end()) {
        outgoing->willMove(nullptr);
        outgoing->removeFromParent();
    }
}

// The animation flag is ignored. The layout request makes the content frame follow the bar's new
// state.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (auto root = viewIfLoaded())
        root->setNeedsLayout();
    if (bar_)
        bar_->setHidden(hidden);
}

} // namespace quorbel::ui
