/*
 * Builds the empty-state view: a centred, wrapping grey message and a blue Tutorials button whose
 * tap is forwarded to a weakly held delegate. Use loadFromNib, which binds the button once the
 * shared_ptr exists.
 */
#include "HomeProjects/NoProjectsView.h"

#include "HomeProjects/ControlActions.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<NoProjectsView> NoProjectsView::loadFromNib() {
    auto view = std::shared_ptr<NoProjectsView>(new NoProjectsView());
    onTouchUpInside(*view->tutorials_, view, &NoProjectsView::onTutorials);
    return view;
}

NoProjectsView::NoProjectsView() : ui::View(ui::Rect{0, 0, 375, 400}) {
    message_ = std::make_shared<ui::Label>();
    message_->setText(foundation::localized("No projects yet.\nStart one with New project below.",
                                            "empty projects browser"));
    // Zero lines lets the message break at its newline and wrap instead of truncating.
    message_->setNumberOfLines(0);
    message_->setTextAlignment(ui::TextAlignment::center);
    message_->setFont(ui::Font::systemFont(17));
    message_->setTextColor(ui::Color::white(0.75));
    addSubview(message_);
    tutorials_ = ui::Button::make();
    tutorials_->setTitle(foundation::localized("Watch the tutorials", "opens the tutorials page"));
    tutorials_->setTitleColor(ui::Color::rgba(0.35, 0.65, 1.0));
    addSubview(tutorials_);
}

void NoProjectsView::layoutSubviews() {
    ui::View::layoutSubviews();
    auto b = bounds();
    // Both span the width less 20-point margins: the message at 60–120 and the button at 130–170
    // from the top.
    message_->setFrame({20, 60, b.size.width - 40, 60});
    tutorials_->setFrame({20, 130, b.size.width - 40, 40});
}

void NoProjectsView::onTutorials() {
    if (auto d = delegate.lock())
        d->openTutorialsPage();
}
