#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace quorbel::foundation {

// Records undo actions in groups and runs them back.
//
// - A registration made while undoing goes to the redo stack; one made while redoing goes to the undo stack;
//   one made otherwise goes to the undo stack and clears the redo stack (a new edit).
// - groupsByEvent (on by default): registrations outside an explicit group made in the same run-loop turn
//   form one group, closed at the end of the turn. canUndo counts that open group straight away, and
//   undo() closes it before undoing. Tests that want separate steps run a turn (RunLoop::runOnce) between
//   edits, or switch groupsByEvent off: then every registration outside an explicit group is its own group.
// - undo()/redo() pop the whole group first, then run its actions newest first inside a counterpart group
//   on the other stack; a group that ends up empty is dropped (it counts for neither canUndo nor canRedo).
// - An action's target is held weakly; an action whose target is gone is skipped.
// - After an undo or redo, posts didUndoChangeNotification / didRedoChangeNotification on the default
//   notification centre, with this manager (std::shared_ptr<UndoManager>, when owned by one) as object.
// Main thread only.
class UndoManager : public std::enable_shared_from_this<UndoManager> {
public:
    static inline const std::string didUndoChangeNotification = "NSUndoManagerDidUndoChangeNotification";
    static inline const std::string didRedoChangeNotification = "NSUndoManagerDidRedoChangeNotification";

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Registers an action that, when undone, is called with the (still living) target.
    template <class T, class Handler> void registerUndo(const std::shared_ptr<T>& target, Handler&& handler) {
        static_assert(std::is_invocable_v<Handler&, const std::shared_ptr<T>&>,
                      "the handler takes the target as const std::shared_ptr<T>&");
        std::weak_ptr<T> weak = target;
        registerAction(target.get(), [weak, handler = std::forward<Handler>(handler)]() mutable {
            if (auto strong = weak.lock()) {
                handler(strong);
                return true;
            }
            return false;
        });
    }

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const;
    bool isRedoing() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const;
    bool groupsByEvent() const;
    void setGroupsByEvent(bool groupsByEvent);

    // 0 keeps every step; otherwise the oldest groups beyond this count are dropped.
    int levelsOfUndo() const;
    void setLevelsOfUndo(int levels);

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    void removeAllActions();
    void removeAllActions(const void* target);
    template <class T> void removeAllActions(const std::shared_ptr<T>& target) {
        removeAllActions(static_cast<const void*>(target.get()));
    }

    // Number of (non-empty) groups on each stack, an open event group included.
    std::size_t undoCount() const;
    std::size_t redoCount() const;

private:
    // Returns false when the target has gone and nothing ran.
    using Action = std::function<bool()>;
    void registerAction(const void* target, Action action);

public:
    struct State; // internal

private:
    std::shared_ptr<State> state_;
};

} // namespace quorbel::foundation
