#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/web/ScriptMessage.h"

namespace quorbel::web {

class UserContentController;

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void userContentControllerDidReceive(UserContentController& controller,
                                                 const ScriptMessage& message) = 0;
};

// The script-message names a page may post to, each with its handler. Handlers are held weakly: a screen
// that goes away without removing its handler is not kept alive, and its messages are dropped.
class UserContentController : public std::enable_shared_from_this<UserContentController> {
public:
    static std::shared_ptr<UserContentController> make();

    // Replaces any handler already registered under `name`.
    void add(const std::shared_ptr<ScriptMessageHandler>& handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    bool hasHandler(const std::string& name) const;

    // Delivers a message to the live handler of its name; false when there is none. Called by the engine on
    // the main thread (and by tests standing in for a page).
    bool deliver(const ScriptMessage& message);

    // The engine watches registrations so the page sees window.webkit.messageHandlers.<name>.
    struct Observer {
        virtual ~Observer() = default;
        virtual void handlerAdded(const std::string& name) = 0;
        virtual void handlerRemoved(const std::string& name) = 0;
    };
    void setObserver(std::weak_ptr<Observer> observer);
    const std::map<std::string, std::weak_ptr<ScriptMessageHandler>>& handlers() const { return handlers_; }

protected:
    UserContentController() = default;

private:
    std::map<std::string, std::weak_ptr<ScriptMessageHandler>> handlers_;
    std::weak_ptr<Observer> observer_;
};

} // namespace quorbel::web
