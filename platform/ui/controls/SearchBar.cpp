/*
 * Builds a search bar around a private text field subclass whose Return key reports a search
 * without ending editing. The bar forwards text, placeholder, capitalization and first-responder
 * calls to that field. make builds the bar and then wires the field's callbacks. Each callback
 * captures a weak pointer to the bar and forwards to the delegate.
 */
#include "platform/ui/controls/SearchBar.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/controls/TextField.h"

#include <functional>

namespace quorbel::ui {

namespace {
// Return searches and leaves the field editing, so more typing refines the query: the keyboard of a search
// bar stays up after Search.
class SearchTextField : public TextField {
public:
    using TextField::TextField;
    std::function<void()> onSearch;

    void returnKeyPressed() override {
        // A Return while the field is not editing does nothing.
        if (!isEditing())
            return;
        // Holds a strong reference so the field stays alive through the delegate call and
        // onSearch, even if one of them drops every other owner.
        auto keep = shared_from_this();
        // The delegate may veto: a false answer stops the search report.
        if (auto d = delegate(); d && !d->textFieldShouldReturn(*this))
            return;
        if (onSearch)
            onSearch();
    }
};
} // namespace

std::shared_ptr<SearchBar> SearchBar::make() {
    // The constructor is protected, so make_shared cannot reach it and the bar is built with new.
    auto bar = std::shared_ptr<SearchBar>(new SearchBar());
    // attach calls shared_from_this, which needs an owning shared_ptr, so it cannot run inside the
    // constructor.
    bar->attach();
    return bar;
}

SearchBar::SearchBar() : View(Rect(0, 0, 375, kHeight)) {
    setBackgroundColor(Color::white(0.97));
    // On the default 375-wide, 56-high bar the field keeps 8 points each side (375 - 16 = 359) and
    // sits (56 - 36) / 2 = 10 from the top.
    field_ = std::make_shared<SearchTextField>(Rect(8, 10, 359, 36));
    field_->setBorderStyle(TextBorderStyle::roundedRect);
    field_->setBackgroundColor(Color::white(0.9));
    field_->setCornerRadius(10);
    field_->returnKeyType = ReturnKeyType::search;
}

void SearchBar::attach() {
    attachSubviewsOnce(*this, {field_});
    // Weak, so the callbacks stored in the field, which the bar owns, do not keep the bar alive;
    // each one does nothing once the bar is gone.
    std::weak_ptr<SearchBar> weakSelf = std::static_pointer_cast<SearchBar>(shared_from_this());
    std::static_pointer_cast<SearchTextField>(field_)->onSearch = [weakSelf] {
        if (auto self = weakSelf.lock())
            if (auto d = self->delegate.lock())
                d->searchBarSearchButtonClicked(*self);
    };
    field_->addTarget(
        [weakSelf](Control&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The keyboard notification goes out before the delegate hears that editing began.
            Keyboard::postWillShow(Screen::main().bounds());
            if (auto d = self->delegate.lock())
                d->searchBarTextDidBeginEditing(*self);
        },
        ControlEvent::editingDidBegin);
    field_->addTarget(
        [weakSelf](Control&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            Keyboard::postWillHide(Screen::main().bounds());
            if (auto d = self->delegate.lock())
                d->searchBarTextDidEndEditing(*self);
        },
        ControlEvent::editingDidEnd);
}

std::optional<std::string> SearchBar::text() const {
    return field_->text();
}

void SearchBar::setText(std::string text) {
    field_->setText(std::move(text));
}

void SearchBar::setPlaceholder(std::string placeholder) {
    field_->setPlaceholder(std::move(placeholder));
}

void SearchBar::setAutocapitalizationType(TextAutocapitalizationType type) {
    field_->autocapitalizationType = type;
}

bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const auto size = bounds().size;
    // Keeps the constructor's insets at any size: the field stays 36 high and centred, so a
    // 100-high bar puts it at y 32.
    field_->setFrame(Rect(8, (size.height - 36) / 2, size.width - 16, 36));
}

} // namespace quorbel::ui
