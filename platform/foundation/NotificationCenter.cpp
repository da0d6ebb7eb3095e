/*
 * Keeps observer registrations in one list under a mutex and delivers posts to them. Each add
 * builds a shared Registration, and addRegistration gives it an id and appends it. Removal finds
 * registrations by id or by observer pointer, marks them removed and erases them. post copies the
 * registrations whose name fits while holding the lock, then calls their blocks without it,
 * skipping any marked removed in the meantime. A registration with a queue gets its call queued
 * there instead, and the removed flag is checked again when that call runs.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>

namespace quorbel::foundation {

struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    NotificationName name; // empty: every name
    // This is only the identity of the weakly held object, compared by pointer in removeObserver;
    // it is null for block registrations.
    const void* observer = nullptr;
    ObjectFilter filter;
    std::shared_ptr<DispatchQueue> queue;
    Block block;
    // It is atomic because post and queued calls read it without the mutex, while removal sets it
    // under the mutex.
    std::atomic<bool> removed{false};

    bool matches(const Notification& notification) const {
        if (!name.empty() && name != notification.name) {
            return false;
        }
        return !filter || filter(notification.object);
    }
};

namespace {
// The counter is shared by every centre and starts at 1, so no token from any centre gets the
// empty value 0.
std::atomic<std::uint64_t> nextRegistrationID{1};
} // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    // Never destroyed, so observers removing themselves during static destruction find it intact.
    static auto* center = new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
    return *center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    // Every registration is marked removed so that queued calls still holding one skip their block
    // once the centre is gone.
    for (auto& registration : registrations_) {
        registration->removed = true;
    }
}

ObserverToken NotificationCenter::addObserver(NotificationName name, Block block) {
    return addObserver(std::move(name), {}, nullptr, std::move(block));
}

ObserverToken NotificationCenter::addObserver(NotificationName name, ObjectFilter filter,
                                              std::shared_ptr<DispatchQueue> queue, Block block) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->filter = std::move(filter);
    registration->queue = std::move(queue);
    registration->block = std::move(block);
    return addRegistration(std::move(registration));
}

ObserverToken NotificationCenter::addObjectObserver(const void* observer, NotificationName name,
                                                    ObjectFilter filter, Block block) {
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = std::move(name);
    registration->filter = std::move(filter);
    registration->block = std::move(block);
    return addRegistration(std::move(registration));
}

ObserverToken NotificationCenter::addRegistration(std::shared_ptr<Registration> registration) {
    // The id is taken before the lock; because the counter is atomic, concurrent adds still get
    // distinct ids.
    registration->id = nextRegistrationID.fetch_add(1);
    ObserverToken token{registration->id};
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::vector<std::shared_ptr<Registration>> removed; // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&token](const auto& registration) { return registration->id == token.id; });
    if (it != registrations_.end()) {
        (*it)->removed = true;
        removed.push_back(std::move(*it));
        registrations_.erase(it);
    }
}

void NotificationCenter::removeObserver(const void* observer) {
    if (observer == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<Registration>> removed;
    std::lock_guard lock(mutex_);
    // stable_partition keeps the surviving registrations in their added order, so later posts
    // still call them in that order; the matching ones end up from kept onward.
    auto kept = std::stable_partition(
        registrations_.begin(), registrations_.end(),
        [observer](const auto& registration) { return registration->observer != observer; });
    for (auto it = kept; it != registrations_.end(); ++it) {
        (*it)->removed = true;
        removed.push_back(std::move(*it));
    }
    registrations_.erase(kept, registrations_.end());
}

void NotificationCenter::removeObserver(const void* observer, const NotificationName& name) {
    if (observer == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<Registration>> removed;
    std::lock_guard lock(mutex_);
    auto kept =
        std::stable_partition(registrations_.begin(), registrations_.end(), [&](const auto& registration) {
            // A registration is dropped only if it belongs to this observer and its name equals
            // name exactly. An every-name (empty-name) registration is therefore dropped only when
            // name is empty too.
            return registration->observer != observer || registration->name != name;
        });
    for (auto it = kept; it != registrations_.end(); ++it) {
        (*it)->removed = true;
        removed.push_back(std::move(*it));
    }
    registrations_.erase(kept, registrations_.end());
}

void NotificationCenter::post(NotificationName name, std::any object) {
    post(Notification{std::move(name), std::move(object), {}});
}

void NotificationCenter::post(NotificationName name, std::any object,
                              std::map<std::string, std::any> userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // The snapshot owns each registration (and so its block) until the walk ends, whatever observers do.
    std::vector<std::shared_ptr<Registration>> snapshot;
    {
        std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            // Only the name test runs under the lock; the object filter, which is caller code,
            // runs later in matches without the lock.
            if (registration->name.empty() || registration->name == notification.name) {
                snapshot.push_back(registration);
            }
        }
    }
    for (const auto& registration : snapshot) {
        if (registration->removed || !registration->matches(notification)) {
            continue;
        }
        if (registration->queue) {
            // The lambda holds its own copies of the registration pointer and the notification, so
            // both stay alive until the queued call runs.
            registration->queue->async([registration, notification] {
                if (!registration->removed) {
                    registration->block(notification);
                }
            });
        } else {
            registration->block(notification);
        }
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return registrations_.size();
}

} // namespace quorbel::foundation
