#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorbel::ui {
class ViewController;
}

namespace quorbel::services {

// Where screens reach the help-desk contact flow (the request list, or the contact form when no e-mail is
// known yet). The app installs the flow at start; without one a request is dropped and `present` answers
// false. Main thread.
class HelpDeskEntry {
public:
    using Handler =
        std::function<void(const std::shared_ptr<ui::ViewController>& from, const std::string& subject)>;

    static void setHandler(Handler handler);
    static bool present(const std::shared_ptr<ui::ViewController>& from, const std::string& subject);
};

} // namespace quorbel::services
