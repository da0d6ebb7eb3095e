/*
 * Keeps a name-to-handler map whose handlers are held weakly, tells a single observer when a name
 * first appears or is erased, and hands each delivered script message to the live handler of its
 * name. Setting an observer replays every registered name to it.
 */
#include "platform/web/UserContentController.h"

namespace quorbel::web {

std::shared_ptr<UserContentController> UserContentController::make() {
    return std::shared_ptr<UserContentController>(new UserContentController());
}

void UserContentController::add(const std::shared_ptr<ScriptMessageHandler>& handler,
                                const std::string& name) {
    // Only a name not yet in the map is announced; replacing a handler leaves the observer's list
    // unchanged.
    bool isNew = !handlers_.contains(name);
    handlers_[name] = handler;
    if (auto observer = observer_.lock(); observer && isNew)
        observer->handlerAdded(name);
}

void UserContentController::removeScriptMessageHandler(const std::string& name) {
    if (handlers_.erase(name) == 0)
        return;
    if (auto observer = observer_.lock())
        observer->handlerRemoved(name);
}

bool UserContentController::hasHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    // An entry whose handler has been destroyed stays in the map but counts as absent here and in
    // deliver.
    return it != handlers_.end() && !it->second.expired();
}

bool UserContentController::deliver(const ScriptMessage& message) {
    auto it = handlers_.find(message.name);
    if (it == handlers_.end())
        return false;
    auto handler = it->second.lock();
    if (!handler)
        return false;
    handler->userContentControllerDidReceive(*this, message);
    return true;
}

void UserContentController::setObserver(std::weak_ptr<Observer> observer) {
    observer_ = std::move(observer);
    if (auto live = observer_.lock()) {
        for (const auto& entry : handlers_)
            live->handlerAdded(entry.first);
    }
}

} // namespace quorbel::web
