/*
 * Declares a spinner view whose animating_ flag drives both visibility, through hidesWhenStopped_,
 * and whether a timer keeps advancing phase_. Drawing reads style_, color and phase_.
 */
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace quorbel::foundation {
class Timer;
}

namespace quorbel::ui {

// Raw values as the phone toolkit's.
enum class ActivityIndicatorViewStyle : int {
    whiteLarge = 0,
    white = 1,
    gray = 2,
    medium = 100,
    large = 101
};

// A spinning ring of dots while animating. Hidden while stopped when hidesWhenStopped is set (the default).
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::medium);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(ActivityIndicatorViewStyle style);
    std::optional<Color> color;
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size) const override { return intrinsicContentSize(); }

protected:
    void drawContent(Canvas& canvas) const override;

private:
    ActivityIndicatorViewStyle style_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    // The index of the brightest dot, from 0 to 7, advanced once per timer tick.
    int phase_ = 0;
    // Non-null only while animating; the view invalidates it when stopped or destroyed.
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace quorbel::ui
