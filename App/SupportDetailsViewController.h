#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace quorbel::ui {
class Button;
class TextField;
} // namespace quorbel::ui

// The help-desk contact form: asks once for a name and an e-mail address, stores them, makes them the
// help desk's identity and shows the request list.
class SupportDetailsViewController : public quorbel::ui::ViewController {
public:
    static std::shared_ptr<SupportDetailsViewController> make();

    // The entry flow: the request list straight away when an e-mail address (any string) is stored, else this
    // form; either as the root of a navigation controller presented over full screen from `from`.
    static void presentHelpDesk(const std::shared_ptr<quorbel::ui::ViewController>& from,
                                const std::string& subject);
    // The request tags: the platform the app runs on ("linux") and "build_<CFBundleVersion>".
    static std::vector<std::string> requestTags();

    std::weak_ptr<quorbel::ui::TextField> nameField;
    std::weak_ptr<quorbel::ui::TextField> emailField;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void onSubmit();
    void onClose();
    void submit();
    std::shared_ptr<quorbel::ui::Button> submitButton() const { return submit_; }

protected:
    SupportDetailsViewController() = default;

private:
    std::shared_ptr<quorbel::ui::TextField> name_;
    std::shared_ptr<quorbel::ui::TextField> email_;
    std::shared_ptr<quorbel::ui::Button> submit_;
};
