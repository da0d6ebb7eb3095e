#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace quorbel::ui {
class Button;
class Label;
} // namespace quorbel::ui

class NoProjectsViewDelegate {
public:
    virtual ~NoProjectsViewDelegate() = default;
    virtual void openTutorialsPage() = 0;
};

// The browser's placeholder while there are no projects, with a link to the tutorials.
class NoProjectsView : public quorbel::ui::View {
public:
    static std::shared_ptr<NoProjectsView> loadFromNib();
    std::weak_ptr<NoProjectsViewDelegate> delegate;
    void onTutorials();
    std::shared_ptr<quorbel::ui::Button> tutorialsButton() const { return tutorials_; }
    void layoutSubviews() override;

protected:
    NoProjectsView();

private:
    std::shared_ptr<quorbel::ui::Label> message_;
    std::shared_ptr<quorbel::ui::Button> tutorials_;
};
