#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// What the value slider pop-up edits: the displayed value for the current position, the position itself
// (0 = empty, 1 = full) and the displayed range.
class SliderDataSet {
public:
    virtual ~SliderDataSet() = default;
    virtual int value() const = 0;
    virtual float normalValue() const = 0;
    virtual void setNormalValue(float normalValue) = 0;
    virtual int minValue() const = 0;
    virtual void setMinValue(int minValue) = 0;
    virtual int maxValue() const = 0;
    virtual void setMaxValue(int maxValue) = 0;
};

// What the blending-mode picker edits: the blending index.
class BlendingDataSet {
public:
    virtual ~BlendingDataSet() = default;
    virtual int index() const = 0;
    virtual void setIndex(int index) = 0;
};

// A dictionary of named options that the Mix, Animate and Adjust menus show and edit in place, and that
// travels as the object of their notifications.
class MenuViewModel {
public:
    // One option: a toggle (isOn), a slider position with its displayed range, or a blending index.
    class Option : public SliderDataSet, public BlendingDataSet {
    public:
        Option(int min, int max, float normalValue)
            : normalValue_(normalValue), minValue_(min), maxValue_(max) {}

        bool isOn() const { return isOn_; }
        void setIsOn(bool isOn) { isOn_ = isOn; }
        float normalValue() const override { return normalValue_; }
        void setNormalValue(float normalValue) override { normalValue_ = normalValue; }
        int minValue() const override { return minValue_; }
        void setMinValue(int minValue) override { minValue_ = minValue; }
        int maxValue() const override { return maxValue_; }
        void setMaxValue(int maxValue) override { maxValue_ = maxValue; }
        int index() const override { return index_; }
        void setIndex(int index) override { index_ = index; }

        // The displayed value: normalValue × (max − min), then + min, each step in single precision,
        // truncated toward zero.
        int value() const override;

    private:
        bool isOn_ = false;
        float normalValue_ = 0;
        int minValue_ = 0;
        int maxValue_ = 1;
        int index_ = 0;
    };

    using Options = std::map<std::string, std::shared_ptr<Option>>;

    explicit MenuViewModel(Options options) : options(std::move(options)) {}

    // The option under `key`, or nullptr.
    std::shared_ptr<Option> option(const std::string& key) const;

    Options options;
};

// The blending choice 0...10 that a stored blending index stands for (it equals the engine's blending
// mode number); none for any other index, which callers apply as 0 (normal).
std::optional<int> blendingModeForIndex(std::int64_t index);
