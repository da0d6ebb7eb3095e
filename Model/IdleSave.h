#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace quorbel::foundation {
class Timer;
}

// Saves the open project once the editor has rested after an edit, so a crash or a power cut loses at most
// the last minute of work. An edit arms it; the save runs when neither an edit nor a touch has come for
// `interval` seconds on the run loop's clock. A touch that stays down (a stroke being painted, a slider
// being dragged) holds the save until it lifts and the rest has passed again. Steady work that never
// rests that long is still saved: once `longestWait` seconds have passed since the first edit not yet
// stored, the save runs at the first moment no touch is down, between two strokes. Main thread only.
class IdleSave {
public:
    // Seconds without an edit or a touch before the save.
    static constexpr double defaultInterval = 10;
    // Seconds an edit waits for its save at most while edits keep coming (plus a stroke still held then).
    static constexpr double defaultLongestWait = 60;
    // How often a touch still down is looked for while armed.
    static constexpr double touchCheckInterval = 0.5;

    // `touchesDown` tells whether a touch is down now; `save` stores the project. The save runs disarmed;
    // afterwards its caller says how it went: cancel once everything is stored (or nothing was left to
    // store), noteEdit when edits of its own came meanwhile or a touch held it back, retryAfterRest when it
    // failed. A save still under way when edits arm it again and it is due once more lets that call go: it
    // says how it went when it ends.
    IdleSave(double interval, double longestWait, std::function<bool()> touchesDown,
             std::function<void()> save);
    ~IdleSave();
    IdleSave(const IdleSave&) = delete;
    IdleSave& operator=(const IdleSave&) = delete;

    // Arms the save, or starts its rest again when armed. The longest wait keeps counting from the first
    // edit since everything was last stored.
    void noteEdit();
    // Arms the save anew after a failed one: another try after a rest, or once the longest wait has passed
    // again from now.
    void retryAfterRest();
    // Disarms it until the next edit: everything is stored, or the editor is leaving.
    void cancel();
    bool isArmed() const;
    // Whether the longest wait has passed for edits not yet stored: the save then no longer waits for a rest.
    bool isOverdue() const;

private:
    void check();
    void disarm();

    double interval_;
    double longestWait_;
    std::function<bool()> touchesDown_;
    std::function<void()> save_;
    std::shared_ptr<quorbel::foundation::Timer> timer_;
    double restStart_ = 0;
    // When the first edit not yet stored came; none when everything is stored.
    std::optional<double> firstUnstoredEdit_;
};
