#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>

namespace quorbel::foundation {

class RunLoop;

// Calls back once per frame, at the screen's refresh rate or a preferred rate, as the run loop's clock
// passes frame boundaries. At most one call per turn: frames the loop was too late for are skipped, never
// bunched. The run loop holds the link until invalidate(). Main thread only.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    static std::shared_ptr<DisplayLink> make(Callback callback);

    void addToRunLoop(RunLoop& runLoop);
    void addToMainRunLoop();
    void invalidate();
    bool isValid() const { return valid_; }

    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // 0 follows the screen's refresh rate.
    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int framesPerSecond) { preferredFramesPerSecond_ = framesPerSecond; }

    // Valid inside the callback: the time of the frame being shown (seconds on the run loop's clock), the
    // time of the next one, and the frame's length.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return targetTimestamp_; }
    double duration() const { return targetTimestamp_ - timestamp_; }

    explicit DisplayLink(Callback callback);

private:
    friend class RunLoop;
    Callback callback_;
    bool valid_ = true;
    bool paused_ = false;
    bool scheduled_ = false;
    int preferredFramesPerSecond_ = 0;
    double timestamp_ = 0;
    double targetTimestamp_ = 0;
    ClockTime nextFrame_{0};
};

} // namespace quorbel::foundation
