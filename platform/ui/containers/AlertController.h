#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace quorbel::ui {

class Button;
class Label;
class View;

// Raw values as the phone toolkit's.
enum class AlertActionStyle : int { defaultStyle = 0, cancel = 1, destructive = 2 };
enum class AlertControllerStyle : int { actionSheet = 0, alert = 1 };

// One button of an alert. Its handler runs once the alert has been dismissed.
class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;
    static std::shared_ptr<AlertAction> make(std::optional<std::string> title, AlertActionStyle style,
                                             Handler handler = nullptr);
    AlertAction(std::optional<std::string> title, AlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const std::optional<std::string>& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled = true;
    const Handler& handler() const { return handler_; }

private:
    std::optional<std::string> title_;
    AlertActionStyle style_;
    Handler handler_;
};

// Where an action sheet points from on a large screen; kept for callers that set it.
struct PopoverPresentationController {
    std::weak_ptr<View> sourceView;
    Rect sourceRect;
};

// A modal message with buttons: a centred card (alert) or a sheet rising from the bottom with the cancel
// action last (action sheet). The card stays inside the window with its buttons whatever the length of its
// texts: a text taller than the room is cut to the lines that fit, with "…". Presented over full screen
// with a cross-dissolve. Tapping an enabled action dismisses the alert and then runs the action's handler;
// further taps are ignored. Tapping outside an action sheet acts as its cancel action, if it has one; an
// alert without actions cannot be dismissed by the user.
class AlertController : public ViewController {
public:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle preferredStyle);
    static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertControllerStyle preferredStyle) {
        return std::make_shared<AlertController>(std::move(title), std::move(message), preferredStyle);
    }
    // An alert that only tells something: `title`, `message` and one "OK" that closes it.
    static std::shared_ptr<AlertController> makeNotice(std::string title, std::string message);

    std::optional<std::string> message;
    AlertControllerStyle preferredStyle() const { return style_; }
    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction;
    // Nil for the alert style.
    PopoverPresentationController* popoverPresentationController();

    // The button showing `action` once the view is loaded.
    std::shared_ptr<Button> buttonForAction(const std::shared_ptr<AlertAction>& action) const;
    // What a tap on the action's button does.
    void performAction(const std::shared_ptr<AlertAction>& action);

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void layoutCard();

    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::pair<std::shared_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
    std::shared_ptr<View> card_;
    std::shared_ptr<View> cancelCard_;
    std::shared_ptr<View> textArea_;
    std::vector<std::shared_ptr<Label>> texts_;
    PopoverPresentationController popover_;
    bool acting_ = false;
};

} // namespace quorbel::ui
