#include "platform/ui/controls/EditableTextControl.h"

#include "platform/ui/Touch.h"

namespace quorbel::ui {

EditableTextControl::EditableTextControl(Rect frame, bool wraps)
    : Control(frame), editor_(TextEditor::make(wraps)) {}

EditableTextControl::~EditableTextControl() {
    TextInput::shared().clearIf(this);
}

bool EditableTextControl::isFirstResponder() const {
    return TextInput::shared().firstResponder().get() == this;
}

void EditableTextControl::deleteBackward() {
    if (!editing_)
        return;
    if (auto range = editor_->backwardDeletionRange())
        replace(*range, "");
}

void EditableTextControl::deleteForward() {
    if (!editing_)
        return;
    if (auto range = editor_->forwardDeletionRange())
        replace(*range, "");
}

void EditableTextControl::moveCaret(CaretMove move) {
    if (editing_)
        editor_->moveCaret(move);
}

void EditableTextControl::didMoveToWindow() {
    Control::didMoveToWindow();
    if (window() || !isFirstResponder())
        return;
    // Keys must never reach text nobody can see, even where a delegate refuses to end editing.
    if (!resignFirstResponder()) {
        TextInput::shared().clearIf(this);
        editing_ = false;
        refresh();
    }
}

void EditableTextControl::endTracking(const Touch* touch, const Event*) {
    if (!isTouchInside())
        return;
    std::optional<std::size_t> offset;
    if (touch)
        offset = editor_->offsetAt(touch->location(editor_.get()));
    if (!becomeFirstResponder())
        return;
    if (offset)
        editor_->setCaret(*offset);
}

} // namespace quorbel::ui
