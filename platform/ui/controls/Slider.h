#pragma once

#include <optional>

#include "platform/ui/controls/Control.h"

namespace quorbel::ui {

// A horizontal track with a thumb. Dragging the thumb moves the value between minimumValue and
// maximumValue, sending valueChanged on every step (or only at the end when not continuous).
class Slider : public Control {
public:
    static constexpr double kThumbDiameter = 28;
    explicit Slider(Rect frame = {});

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float value);
    bool isContinuous = true;
    std::optional<Color> minimumTrackTintColor;
    std::optional<Color> maximumTrackTintColor;
    std::optional<Color> thumbTintColor;

    // Where the thumb is drawn for the current value, in bounds coordinates.
    Rect thumbRect() const;
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 31}; }

    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;

protected:
    void drawContent(Canvas& canvas) const override;

private:
    double trackLength() const;
    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
    double lastX_ = 0;
    float valueAtGrab_ = 0;
    double grabX_ = 0;
    bool changedWhileTracking_ = false;
};

} // namespace quorbel::ui
