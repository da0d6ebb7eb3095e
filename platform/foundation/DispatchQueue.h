#pragma once

#include "platform/foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quorbel::foundation {

// Quality of service, lowest to highest. Work of a higher class is taken first from the shared pool.
enum class DispatchQoS { background, utility, default_, userInitiated, userInteractive, unspecified };

// A moment on the main run loop's clock (monotonic; virtual in tests that install a VirtualClock).
struct DispatchTime {
    std::uint64_t uptimeNanoseconds = 0;

    static DispatchTime now();
    DispatchTime operator+(double seconds) const;
    DispatchTime operator+(Duration duration) const;
    auto operator<=>(const DispatchTime&) const = default;
};

// Dispatch queues: the main queue (run by the main run loop), the concurrent global queues (one shared
// thread pool for every QoS) and serial queues (one worker thread each, tasks strictly in order).
//
// sync rules:
// - sync onto a serial queue waits until the queue has run everything queued before, then runs the work;
// - sync onto the main queue from the main thread runs the work at once (it cannot wait for itself);
// - sync onto the serial queue the caller is already running on would wait for itself: a programming
//   error, reported and aborted;
// - sync onto a global queue runs the work on the calling thread.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Work = std::function<void()>;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(DispatchQoS qos = DispatchQoS::default_);
    // A new serial queue; the label names it in diagnostics (e.g. "mediaInputQueue").
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label,
                                                     DispatchQoS qos = DispatchQoS::default_);

    virtual ~DispatchQueue() = default;

    virtual void async(Work work) = 0;

    // Runs `work` on the queue and waits for it; returns what it returns.
    template <class F> auto sync(F&& work) -> std::invoke_result_t<F&> {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            syncWork([&work] { work(); });
        } else {
            std::optional<Result> result;
            syncWork([&work, &result] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Queues `work` after `delaySeconds`. The main queue counts time on the run loop's clock; other queues
    // wait in real time.
    void asyncAfter(double delaySeconds, Work work);
    void asyncAfter(DispatchTime deadline, Work work);

    const std::string& label() const { return label_; }
    DispatchQoS qos() const { return qos_; }
    bool isMain() const { return kind_ == Kind::main; }
    bool isSerial() const { return kind_ != Kind::concurrent; }
    // Whether the calling thread is running a task of this queue (the main queue: on the main thread).
    bool isCurrent() const;

    static bool isMainThread();
    // Label of the queue whose task the calling thread runs, "" when none.
    static std::string currentLabel();

protected:
    enum class Kind { main, serial, concurrent };
    DispatchQueue(std::string label, DispatchQoS qos, Kind kind);
    virtual void syncWork(const Work& work) = 0;
    virtual void asyncAfterDelay(Duration delay, Work work);

private:
    std::string label_;
    DispatchQoS qos_;
    Kind kind_;
};

} // namespace quorbel::foundation
