#pragma once

#include "platform/foundation/Notification.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorbel::foundation {

class DispatchQueue;

// Identifies one registration; pass it to removeObserver. A default token identifies nothing.
struct ObserverToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ObserverToken&) const = default;
};

// Posts notifications to the registrations for their name, synchronously on the posting thread.
//
// Delivery walks a snapshot of the registrations taken when the post starts, so observers may post, add
// and remove observers, and be destroyed, while being called:
// - a registration removed during the walk is not called afterwards, even though it is in the snapshot;
// - a registration added during the walk first hears the next post;
// - an object observer (held weakly) is locked for the length of its call, so it stays alive even if the
//   last other owner lets it go inside the call; one already gone is skipped.
// A post with no matching registration is dropped. Thread-safe.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Block = std::function<void(const Notification&)>;
    // Decides whether a post's object concerns a registration; none accepts every object.
    using ObjectFilter = std::function<bool(const std::any&)>;

    // The process-wide centre (the platform's default centre).
    static std::shared_ptr<NotificationCenter> defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Block registration. An empty name hears every name. With a queue, each delivery is queued on it
    // (asynchronously) instead of running on the posting thread. The centre owns the block until removed.
    ObserverToken addObserver(NotificationName name, Block block);
    ObserverToken addObserver(NotificationName name, ObjectFilter filter,
                              std::shared_ptr<DispatchQueue> queue, Block block);

    // Object registration: `observer` is held weakly and `method` called on it. removeObserver(observer)
    // drops every registration of that object.
    template <class T>
    ObserverToken addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const Notification&),
                              NotificationName name, ObjectFilter filter = {}) {
        std::weak_ptr<T> weak = observer;
        return addObjectObserver(observer.get(), std::move(name), std::move(filter),
                                 [weak, method](const Notification& notification) {
                                     if (auto strong = weak.lock()) {
                                         ((*strong).*method)(notification);
                                     }
                                 });
    }
    template <class T>
    ObserverToken addObserver(const std::shared_ptr<T>& observer, void (T::*method)(), NotificationName name,
                              ObjectFilter filter = {}) {
        std::weak_ptr<T> weak = observer;
        return addObjectObserver(observer.get(), std::move(name), std::move(filter),
                                 [weak, method](const Notification&) {
                                     if (auto strong = weak.lock()) {
                                         ((*strong).*method)();
                                     }
                                 });
    }

    void removeObserver(ObserverToken token);
    // Every registration of this object, or only those for `name`.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const NotificationName& name);

    void post(const Notification& notification);
    void post(NotificationName name, std::any object = {});
    void post(NotificationName name, std::any object, std::map<std::string, std::any> userInfo);

    std::size_t observerCount() const;

    // A filter accepting only posts whose object is this very object (by identity).
    template <class T> static ObjectFilter objectIs(const std::shared_ptr<T>& object) {
        const void* identity = object.get();
        return [identity](const std::any& posted) {
            auto* held = std::any_cast<std::shared_ptr<T>>(&posted);
            return held != nullptr && held->get() == identity;
        };
    }

private:
    struct Registration;
    ObserverToken addObjectObserver(const void* observer, NotificationName name, ObjectFilter filter,
                                    Block block);
    ObserverToken addRegistration(std::shared_ptr<Registration> registration);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

} // namespace quorbel::foundation
