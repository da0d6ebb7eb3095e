#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {

class Button;
class Label;
class NavigationController;

// Raw values as the phone toolkit's.
enum class BarButtonSystemItem : int { done = 0, cancel = 1, edit = 2, save = 3, add = 4, close = 24 };
enum class BarButtonItemStyle : int { plain = 0, bordered = 1, done = 2 };

// A button in a navigation bar.
class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action);
    BarButtonItem(BarButtonSystemItem systemItem, Action action);
    static std::shared_ptr<BarButtonItem> make(std::string title, BarButtonItemStyle style, Action action) {
        return std::make_shared<BarButtonItem>(std::move(title), style, std::move(action));
    }
    static std::shared_ptr<BarButtonItem> make(BarButtonSystemItem item, Action action) {
        return std::make_shared<BarButtonItem>(item, std::move(action));
    }

    std::string title;
    BarButtonItemStyle style = BarButtonItemStyle::plain;
    std::optional<BarButtonSystemItem> systemItem;
    bool isEnabled = true;
    std::optional<Color> tintColor;
    Action action;
    void perform() {
        if (isEnabled && action)
            action(*this);
    }
};

// What a controller shows in the navigation bar while it is on top. Changes show at once.
class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton = false;
    bool hidesSearchBarWhenScrolling = true;

private:
    friend class NavigationController;
    void changed();
    std::string title_;
    std::shared_ptr<BarButtonItem> left_;
    std::shared_ptr<BarButtonItem> right_;
    std::function<void()> onChange_;
};

// The navigation item of a controller, made on first use and kept as long as the controller lives.
std::shared_ptr<NavigationItem> navigationItem(const ViewController& controller);
// The navigation controller holding `controller` in its stack (or an ancestor of it).
std::shared_ptr<NavigationController> navigationController(const ViewController& controller);

// The bar across the top: the top controller's title (its navigation item's, else its own) in the middle,
// a back button or the left item, and the right item.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    NavigationBar();
    bool isTranslucent = true;
    std::optional<Color> barTintColor;
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Button> leftButton() const { return leftButton_; }
    std::shared_ptr<Button> rightButton() const { return rightButton_; }
    void layoutSubviews() override;
    void didMoveToSuperview() override;

private:
    friend class NavigationController;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> leftButton_;
    std::shared_ptr<Button> rightButton_;
};

// A stack of controllers, the top one shown below a navigation bar. Push and pop slide the views sideways
// when animated; the root cannot be popped.
class NavigationController : public ViewController {
public:
    NavigationController() = default;
    explicit NavigationController(const std::shared_ptr<ViewController>& rootViewController);
    static std::shared_ptr<NavigationController> make(const std::shared_ptr<ViewController>& root) {
        return std::make_shared<NavigationController>(root);
    }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const {
        return stack_.empty() ? nullptr : stack_.back();
    }
    std::shared_ptr<ViewController> visibleViewController() const;
    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The controller taken off, or nil when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void show(const std::shared_ptr<ViewController>& incoming,
              const std::shared_ptr<ViewController>& outgoing, bool animated, bool forward);
    void updateBar();
    Rect contentFrame() const;

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
};

} // namespace quorbel::ui
