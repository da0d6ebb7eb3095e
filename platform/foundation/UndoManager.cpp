/*
 * Keeps undo and redo stacks of action groups, where each group is a list of callbacks tagged with
 * the object they belong to. Registrations collect in one open group; with groupsByEvent, the
 * first registration in a run-loop turn opens an event group that an end-of-turn observer on the
 * main run loop closes. undo and redo pop the newest group from their stack and run its actions
 * backwards, while the mode routes the inverses those actions register into a fresh group bound
 * for the opposite stack. All of this lives in a shared State, so the observer and an undo in
 * progress can outlive the manager.
 */
#include "platform/foundation/UndoManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

namespace quorbel::foundation {

namespace {

// target is only compared, by removeAllActions(target), and never dereferenced here.
struct UndoAction {
    const void* target;
    std::function<bool()> run;
};

using UndoGroup = std::vector<UndoAction>;

enum class Mode { normal, undoing, redoing };
enum class Stack { undo, redo };

} // namespace

struct UndoManager::State {
    std::deque<UndoGroup> undoStack; // back is the most recent
    std::deque<UndoGroup> redoStack;

    // The group being filled: its destination is fixed when it opens.
    int level = 0;
    UndoGroup openGroup;
    // Fixed from the mode when the group opens, so a group opened while undoing still lands on the
    // redo stack.
    Stack openDestination = Stack::undo;
    // Marks a group opened implicitly for a run-loop turn; only such a group is closed by the
    // end-of-turn observer or at the start of undo and redo.
    bool openIsEventGroup = false;

    Mode mode = Mode::normal;
    bool groupsByEvent = true;
    // 0 means no limit; the setter clamps negative values to 0.
    int levelsOfUndo = 0;
    // A counter, so nested disable and enable calls balance; registration works only while it is
    // 0.
    int registrationDisabled = 0;
    std::optional<RunLoop::ObserverID> endOfTurnObserver;

    std::deque<UndoGroup>& stack(Stack which) { return which == Stack::undo ? undoStack : redoStack; }

    Stack destinationForMode() const { return mode == Mode::undoing ? Stack::redo : Stack::undo; }

    // Drops the oldest groups from the front: with a limit of 3 and 4 groups, the first one goes.
    void trim(std::deque<UndoGroup>& groups) const {
        if (levelsOfUndo <= 0) {
            return;
        }
        while (groups.size() > static_cast<std::size_t>(levelsOfUndo)) {
            groups.pop_front();
        }
    }

    // Starts the outermost group at level 1, discarding anything openGroup still held.
    void open(bool eventGroup) {
        openGroup.clear();
        openDestination = destinationForMode();
        openIsEventGroup = eventGroup;
        level = 1;
    }

    // Closes the outermost group; an empty group is dropped.
    void closeOutermost() {
        level = 0;
        openIsEventGroup = false;
        UndoGroup finished;
        finished.swap(openGroup);
        if (!finished.empty()) {
            auto& destination = stack(openDestination);
            destination.push_back(std::move(finished));
            trim(destination);
        }
    }

    // An open group counts as one more undo or redo only once it holds an action, and only for the
    // stack it is bound for.
    bool openGroupCountsFor(Stack which) const {
        return level > 0 && openDestination == which && !openGroup.empty();
    }
};

namespace {

// The event group closes when the run-loop turn that opened it ends.
void watchEndOfTurn(const std::shared_ptr<UndoManager::State>& state) {
    // One observer per State; later event groups reuse it.
    if (state->endOfTurnObserver) {
        return;
    }
    // Held weakly, so the observer does not keep a destroyed manager's state alive and does
    // nothing once it is gone.
    std::weak_ptr<UndoManager::State> weakState = state;
    state->endOfTurnObserver = RunLoop::main().addEndOfTurnObserver([weakState] {
        auto locked = weakState.lock();
        // Only an event group at level 1 closes here; one still holding an explicit nested group
        // that was not ended stays open past the turn.
        if (locked && locked->openIsEventGroup && locked->level == 1) {
            locked->closeOutermost();
        }
    });
}

} // namespace

UndoManager::UndoManager() : state_(std::make_shared<State>()) {}

UndoManager::~UndoManager() {
    if (state_->endOfTurnObserver) {
        RunLoop::main().removeEndOfTurnObserver(*state_->endOfTurnObserver);
    }
}

void UndoManager::registerAction(const void* target, Action action) {
    auto& state = *state_;
    if (state.registrationDisabled > 0) {
        return;
    }
    if (state.mode == Mode::normal) {
        // A new edit: what was undone can no longer be redone.
        state.redoStack.clear();
    }
    if (state.level == 0) {
        // With groupsByEvent off and no group open, each action becomes a group of its own, pushed
        // straight onto the stack the mode chooses.
        if (!state.groupsByEvent) {
            auto& destination = state.stack(state.destinationForMode());
            destination.push_back(UndoGroup{UndoAction{target, std::move(action)}});
            state.trim(destination);
            return;
        }
        // Otherwise the first registration of a turn opens the event group.
        state.open(true);
        watchEndOfTurn(state_);
    }
    state.openGroup.push_back(UndoAction{target, std::move(action)});
}

void UndoManager::beginUndoGrouping() {
    auto& state = *state_;
    // From level 0 without event grouping, the explicit group is itself the outermost group at
    // level 1; with it, an event group opens at level 1 and the explicit group nests at 2, so
    // begin, register, end leaves level 1 for the end-of-turn observer.
    if (state.level == 0) {
        // Like a registration, an explicit group opened in an event nests inside that event's group.
        state.open(state.groupsByEvent && state.mode == Mode::normal);
        if (!state.openIsEventGroup) {
            return;
        }
        watchEndOfTurn(state_);
    }
    ++state.level;
}

void UndoManager::endUndoGrouping() {
    auto& state = *state_;
    if (state.level == 0) {
        std::fprintf(stderr, "UndoManager: endUndoGrouping without beginUndoGrouping\n");
        return;
    }
    if (state.level == 1) {
        state.closeOutermost();
    } else {
        --state.level;
    }
}

int UndoManager::groupingLevel() const {
    return state_->level;
}

bool UndoManager::groupsByEvent() const {
    return state_->groupsByEvent;
}

void UndoManager::setGroupsByEvent(bool groupsByEvent) {
    state_->groupsByEvent = groupsByEvent;
}

int UndoManager::levelsOfUndo() const {
    return state_->levelsOfUndo;
}

void UndoManager::setLevelsOfUndo(int levels) {
    // Trims both stacks at once when the limit is lowered.
    state_->levelsOfUndo = std::max(0, levels);
    state_->trim(state_->undoStack);
    state_->trim(state_->redoStack);
}

void UndoManager::disableUndoRegistration() {
    ++state_->registrationDisabled;
}

void UndoManager::enableUndoRegistration() {
    // Enables beyond the matching disables are ignored.
    if (state_->registrationDisabled > 0) {
        --state_->registrationDisabled;
    }
}

bool UndoManager::isUndoRegistrationEnabled() const {
    return state_->registrationDisabled == 0;
}

namespace {

// Restores the manager's mode even if an action throws.
class ModeScope {
public:
    ModeScope(Mode& mode, Mode during) : mode_(mode) { mode_ = during; }
    // Always restores normal rather than the previous mode; undo and redo only enter from normal.
    ~ModeScope() { mode_ = Mode::normal; }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    Mode& mode_;
};

} // namespace

void UndoManager::undo() {
    auto state = state_; // this manager may be released by an action; its state lives to the end of the call
    if (state->mode != Mode::normal) {
        return;
    }
    // A still-open event group from this turn is closed first, so undo also takes back this turn's
    // edits; any explicit group left open blocks undo.
    if (state->level == 1 && state->openIsEventGroup) {
        state->closeOutermost();
    } else if (state->level > 0) {
        std::fprintf(stderr, "UndoManager: undo with an undo group still open\n");
        return;
    }
    if (state->undoStack.empty()) {
        return;
    }
    // Pop first: the actions register their inverses while the group runs.
    UndoGroup group = std::move(state->undoStack.back());
    state->undoStack.pop_back();
    // Empty when the manager is not owned by a shared_ptr; the notification then carries an empty
    // std::any.
    auto self = weak_from_this().lock();
    {
        ModeScope scope(state->mode, Mode::undoing);
        // A fresh non-event group catches the inverses, bound for the redo stack because the mode
        // is undoing.
        state->open(false);
        // Actions run newest first, the reverse of their registration order.
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            it->run();
        }
        // Closing inside the scope pushes the inverses, if any, while the group's destination
        // still holds.
        state->closeOutermost();
    }
    NotificationCenter::defaultCenter()->post(didUndoChangeNotification, self ? std::any(self) : std::any());
}

void UndoManager::redo() {
    auto state = state_;
    if (state->mode != Mode::normal) {
        return;
    }
    if (state->level == 1 && state->openIsEventGroup) {
        state->closeOutermost();
    } else if (state->level > 0) {
        std::fprintf(stderr, "UndoManager: redo with an undo group still open\n");
        return;
    }
    if (state->redoStack.empty()) {
        return;
    }
    // Mirrors undo: inverses registered while redoing go to the undo stack, and registerAction
    // keeps the rest of the redo stack because the mode is not normal.
    UndoGroup group = std::move(state->redoStack.back());
    state->redoStack.pop_back();
    auto self = weak_from_this().lock();
    {
        ModeScope scope(state->mode, Mode::redoing);
        state->open(false);
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            it->run();
        }
        state->closeOutermost();
    }
    NotificationCenter::defaultCenter()->post(didRedoChangeNotification, self ? std::any(self) : std::any());
}

bool UndoManager::canUndo() const {
    return !state_->undoStack.empty() || state_->openGroupCountsFor(Stack::undo);
}

bool UndoManager::canRedo() const {
    return !state_->redoStack.empty() || state_->openGroupCountsFor(Stack::redo);
}

bool UndoManager::isUndoing() const {
    return state_->mode == Mode::undoing;
}

bool UndoManager::isRedoing() const {
    return state_->mode == Mode::redoing;
}

// Empties the open group but leaves its level, so a group already begun can still be ended.
void UndoManager::removeAllActions() {
    state_->undoStack.clear();
    state_->redoStack.clear();
    state_->openGroup.clear();
}

// Strips the target's actions from every group, then drops the groups left empty, so the counts
// shrink too; the open group is only filtered, since it is dropped when it closes empty.
void UndoManager::removeAllActions(const void* target) {
    auto withoutTarget = [target](std::deque<UndoGroup>& groups) {
        for (auto& group : groups) {
            std::erase_if(group, [target](const UndoAction& action) { return action.target == target; });
        }
        std::erase_if(groups, [](const UndoGroup& group) { return group.empty(); });
    };
    withoutTarget(state_->undoStack);
    withoutTarget(state_->redoStack);
    std::erase_if(state_->openGroup, [target](const UndoAction& action) { return action.target == target; });
}

std::size_t UndoManager::undoCount() const {
    // For example, two stacked groups plus an undo-bound open group holding one action give 3.
    return state_->undoStack.size() + (state_->openGroupCountsFor(Stack::undo) ? 1 : 0);
}

std::size_t UndoManager::redoCount() const {
    return state_->redoStack.size() + (state_->openGroupCountsFor(Stack::redo) ? 1 : 0);
}

} // namespace quorbel::foundation
