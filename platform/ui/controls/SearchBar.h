#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace quorbel::ui {

class SearchBar;
class TextField;
enum class TextAutocapitalizationType : int;

// Optional reports of a search bar.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    // The Search key (Return on the desktop). The field stays first responder.
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
};

// A rounded search field on a bar. Editing posts the keyboard notifications (zero height on the desktop);
// Search does not end editing.
class SearchBar : public View {
public:
    static constexpr double kHeight = 56;
    static std::shared_ptr<SearchBar> make();

    std::weak_ptr<SearchBarDelegate> delegate;
    // The field's text, as the phone toolkit's optional.
    std::optional<std::string> text() const;
    void setText(std::string text);
    void setPlaceholder(std::string placeholder);
    void setAutocapitalizationType(TextAutocapitalizationType type);
    std::shared_ptr<TextField> searchTextField() const { return field_; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    void layoutSubviews() override;

protected:
    SearchBar();

private:
    void attach();
    std::shared_ptr<TextField> field_;
    bool attached_ = false;
};

// Owns a search bar for a screen; the screen places the bar (under its navigation bar).
class SearchController {
public:
    static std::shared_ptr<SearchController> make() { return std::make_shared<SearchController>(); }
    SearchController() : searchBar(SearchBar::make()) {}

    std::shared_ptr<SearchBar> searchBar;
    bool obscuresBackgroundDuringPresentation = true;
    bool hidesNavigationBarDuringPresentation = true;
};

} // namespace quorbel::ui
