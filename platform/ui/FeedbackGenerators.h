#pragma once

namespace quorbel::ui {

// Haptic feedback has no equivalent on the desktop: the generators exist so callers read as on a phone,
// and do nothing.
class FeedbackGenerator {
public:
    virtual ~FeedbackGenerator() = default;
    void prepare() {}
};

class ImpactFeedbackGenerator : public FeedbackGenerator {
public:
    enum class FeedbackStyle : int { light = 0, medium = 1, heavy = 2, soft = 3, rigid = 4 };
    explicit ImpactFeedbackGenerator(FeedbackStyle style = FeedbackStyle::medium) : style_(style) {}
    void impactOccurred() {}
    void impactOccurred(double /*intensity*/) {}
    FeedbackStyle style() const { return style_; }

private:
    FeedbackStyle style_;
};

class SelectionFeedbackGenerator : public FeedbackGenerator {
public:
    void selectionChanged() {}
};

class NotificationFeedbackGenerator : public FeedbackGenerator {
public:
    enum class FeedbackType : int { success = 0, warning = 1, error = 2 };
    void notificationOccurred(FeedbackType /*type*/) {}
};

} // namespace quorbel::ui
