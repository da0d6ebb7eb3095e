#pragma once

#include <functional>
#include <memory>

namespace quorbel::foundation {
class Timer;
}

// Saves the open project once the editor has rested after an edit, so a crash or a power cut loses at most
// the last few seconds of work. An edit arms it; the save runs when neither an edit nor a touch has come for
// `interval` seconds on the run loop's clock. A touch that stays down (a stroke being painted, a slider
// being dragged) holds the save until it lifts and the rest has passed again. Main thread only.
class IdleSave {
public:
    // Seconds without an edit or a touch before the save.
    static constexpr double defaultInterval = 10;
    // How often a touch still down is looked for while armed.
    static constexpr double touchCheckInterval = 0.5;

    // `touchesDown` tells whether a touch is down now; `save` stores the project. The save runs disarmed: it
    // calls noteEdit to try again after another rest (a failed save) or cancel after edits of its own.
    IdleSave(double interval, std::function<bool()> touchesDown, std::function<void()> save);
    ~IdleSave();
    IdleSave(const IdleSave&) = delete;
    IdleSave& operator=(const IdleSave&) = delete;

    // Arms the save, or starts its rest again when armed.
    void noteEdit();
    // Disarms it until the next edit.
    void cancel();
    bool isArmed() const;

private:
    void check();

    double interval_;
    std::function<bool()> touchesDown_;
    std::function<void()> save_;
    std::shared_ptr<quorbel::foundation::Timer> timer_;
    double restStart_ = 0;
};
