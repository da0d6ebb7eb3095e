#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

class HomeButton;

// What the source panel's tiles ask the browser for.
class HomeProjectSourceDelegate {
public:
    virtual ~HomeProjectSourceDelegate() = default;
    virtual void sourceDidSelectPhotos() = 0;
    virtual void sourceDidSelectUnsplash() = 0;
    virtual void sourceDidSelectPixabay() = 0;
    virtual void sourceDidSelectBlank() = 0;
};

// The panel of new-project sources: Photos, Unsplash, Pixabay and Blank tiles in a row.
class HomeProjectSourceView : public quorbel::ui::View {
public:
    static std::shared_ptr<HomeProjectSourceView> loadFromNib();
    std::weak_ptr<HomeProjectSourceDelegate> delegate;
    // In order: Photos, Unsplash, Pixabay, Blank.
    const std::vector<std::shared_ptr<HomeButton>>& tiles() const { return tiles_; }
    void layoutSubviews() override;

protected:
    HomeProjectSourceView();

private:
    void awakeFromNib();
    std::vector<std::shared_ptr<HomeButton>> tiles_;
};
