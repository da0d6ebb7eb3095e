#include "App/SupportDetailsViewController.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/helpdesk/HelpDeskCore.h"
#include "platform/services/helpdesk/HelpDeskProvider.h"
#include "platform/services/helpdesk/RequestListViewController.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/TextField.h"

using namespace quorbel;
namespace hd = quorbel::services::helpdesk;

namespace {
std::shared_ptr<ui::ViewController> requestList(const std::string& subject) {
    return hd::RequestListViewController::build({{subject, SupportDetailsViewController::requestTags()}});
}

std::shared_ptr<ui::TextField> field(const std::string& placeholder) {
    auto text = std::make_shared<ui::TextField>();
    text->setPlaceholder(placeholder);
    text->setBorderStyle(ui::TextBorderStyle::roundedRect);
    return text;
}
} // namespace

std::shared_ptr<SupportDetailsViewController> SupportDetailsViewController::make() {
    return std::shared_ptr<SupportDetailsViewController>(new SupportDetailsViewController());
}

std::vector<std::string> SupportDetailsViewController::requestTags() {
    auto build = foundation::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion");
    if (!build) {
        std::fprintf(stderr, "the application's build version is missing\n");
        std::abort();
    }
    return {"linux", "build_" + *build};
}

void SupportDetailsViewController::presentHelpDesk(const std::shared_ptr<ui::ViewController>& from,
                                                   const std::string& subject) {
    std::shared_ptr<ui::ViewController> root;
    if (foundation::UserDefaults::standard()->string("support.emailField"))
        root = requestList(subject);
    else
        root = make();
    auto navigation = ui::NavigationController::make(root);
    navigation->modalPresentationStyle = ui::ModalPresentationStyle::overFullScreen;
    from->present(navigation, true);
}

void SupportDetailsViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white(0.97));
    title = foundation::localized("Contact us", "help-desk form title");
    name_ = field(foundation::localized("Your name", "help-desk name field"));
    email_ = field(foundation::localized("Your e-mail address", "help-desk e-mail field"));
    email_->autocapitalizationType = ui::TextAutocapitalizationType::none;
    submit_ = ui::Button::make(ui::ButtonType::system);
    submit_->setTitle(foundation::localized("Continue", "help-desk form submit"));
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{name_, email_, submit_})
        view()->addSubview(v);
    nameField = name_;
    emailField = email_;
    auto self = std::static_pointer_cast<SupportDetailsViewController>(shared_from_this());
    std::weak_ptr<SupportDetailsViewController> weak = self;
    submit_->addTarget(
        [weak](ui::Control&) {
            if (auto form = weak.lock())
                form->onSubmit();
        },
        ui::ControlEvent::touchUpInside);
    ui::navigationItem(*this)->setLeftBarButtonItem(
        ui::BarButtonItem::make(foundation::localized("Close", "Close popup"), ui::BarButtonItemStyle::plain,
                                [weak](ui::BarButtonItem&) {
                                    if (auto form = weak.lock())
                                        form->onClose();
                                }));
}

void SupportDetailsViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    double top = view()->safeAreaInsets().top + 70;
    name_->setFrame({20, top, b.size.width - 40, 40});
    email_->setFrame({20, top + 52, b.size.width - 40, 40});
    submit_->setFrame({20, top + 112, b.size.width - 40, 44});
}

void SupportDetailsViewController::onSubmit() {
    submit();
}

void SupportDetailsViewController::onClose() {
    if (auto navigation = ui::navigationController(*this))
        navigation->dismiss(true);
}

void SupportDetailsViewController::submit() {
    auto defaults = foundation::UserDefaults::standard();
    std::string name = name_ ? name_->text() : "";
    std::string email = email_ ? email_->text() : "";
    (void)defaults->set("support.nameField", name);
    (void)defaults->set("support.emailField", email);
    if (auto core = hd::HelpDeskCore::instance())
        core->setIdentity(hd::AnonymousIdentity{name, email});
    auto list = requestList("Support");
    if (auto navigation = ui::navigationController(*this)) {
        navigation->popViewController(true);
        navigation->pushViewController(list, true);
    }
}
