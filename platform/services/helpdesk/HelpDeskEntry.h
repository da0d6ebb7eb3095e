#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorbel::ui {
class ViewController;
}

namespace quorbel::services::helpdesk {

// The way into the help-desk contact flow from any screen. The app installs its flow at launch; before
// that (or in a test without one) presenting does nothing.
class HelpDeskEntry {
public:
    using Presenter =
        std::function<void(const std::shared_ptr<ui::ViewController>& from, const std::string& subject)>;
    static void install(Presenter presenter);
    static void present(const std::shared_ptr<ui::ViewController>& from, const std::string& subject);
};

} // namespace quorbel::services::helpdesk
