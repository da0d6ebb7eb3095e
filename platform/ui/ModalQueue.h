#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace quorbel::ui {

class ViewController;
class Window;
class ModalTransition;

// Runs one window's presentations and dismissals strictly one after another. A request resolves its
// target against the state all queued requests will leave (so a dismissal asked for while a presentation is
// still queued dismisses that presentation), and a dismissal of a controller already on its way out is
// dropped.
class ModalQueue {
public:
    explicit ModalQueue(Window& window) : window_(window) {}
    ~ModalQueue();

    void requestPresent(const std::shared_ptr<ViewController>& from,
                        const std::shared_ptr<ViewController>& vc, bool animated,
                        std::function<void()> completion);
    void requestDismiss(const std::shared_ptr<ViewController>& from, bool animated,
                        std::function<void()> completion);
    bool isBusy() const { return running_ != nullptr; }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    friend class ModalTransition;
    struct Request {
        bool present = true;
        std::shared_ptr<ViewController> presenter;
        std::shared_ptr<ViewController> presented;
        bool animated = false;
        std::function<void()> completion;
    };
    void runNext();
    void finished(std::function<void()> completion);
    std::shared_ptr<ViewController> presentationAnchor(const std::shared_ptr<ViewController>& from,
                                                       const std::shared_ptr<ViewController>& vc) const;

    Window& window_;
    std::deque<Request> pending_;
    std::shared_ptr<ModalTransition> running_;
};

} // namespace quorbel::ui
