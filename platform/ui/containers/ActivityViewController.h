#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/ViewController.h"

namespace quorbel::graphics {
class Image;
}

namespace quorbel::ui {

class Button;
class View;

// A link shared through the sheet (kept apart from plain text so it can be opened).
struct ActivityURL {
    std::string absoluteString;
};
using ActivityItem = std::variant<std::string, ActivityURL, std::shared_ptr<const graphics::Image>>;

// Activity names; the phone toolkit's types the app excludes are accepted and have nothing to exclude here.
namespace ActivityType {
inline constexpr const char* copyToPasteboard = "copyToPasteboard";
inline constexpr const char* openInBrowser = "openInBrowser";
inline constexpr const char* airDrop = "airDrop";
inline constexpr const char* addToReadingList = "addToReadingList";
} // namespace ActivityType

// The share sheet of this desktop: copy the shared text or link to the clipboard, or open the link in the
// browser (through URLOpener, so only http, https and mailto links open). A sheet with a Cancel row rises
// from the bottom; choosing a row dismisses the sheet, then performs the activity and reports it.
class ActivityViewController : public ViewController {
public:
    using CompletionHandler = std::function<void(std::optional<std::string> activityType, bool completed)>;

    explicit ActivityViewController(std::vector<ActivityItem> activityItems);
    static std::shared_ptr<ActivityViewController> make(std::vector<ActivityItem> items) {
        return std::make_shared<ActivityViewController>(std::move(items));
    }

    const std::vector<ActivityItem>& activityItems() const { return items_; }
    std::vector<std::string> excludedActivityTypes;
    CompletionHandler completionWithItemsHandler;
    struct PopoverSource {
        std::weak_ptr<View> sourceView;
        Rect sourceRect;
    } popoverPresentationController;

    // The activities offered for these items, in row order.
    std::vector<std::string> availableActivityTypes() const;
    // Runs an activity now (true when it did what it says); what a row does after the dismissal.
    bool performActivity(const std::string& activityType);
    // Dismisses, then runs the activity and reports it.
    void choose(std::optional<std::string> activityType);
    std::shared_ptr<Button> buttonForActivity(const std::string& activityType) const;
    std::shared_ptr<Button> cancelButton() const { return cancel_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    std::optional<std::string> textToCopy() const;
    std::optional<std::string> link() const;

    std::vector<ActivityItem> items_;
    std::vector<std::pair<std::string, std::shared_ptr<Button>>> rows_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<View> card_;
    bool choosing_ = false;
};

} // namespace quorbel::ui
