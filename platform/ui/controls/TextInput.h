#pragma once

#include <memory>
#include <optional>
#include <string>

union SDL_Event;

namespace quorbel::ui {

// Caret moves by key. Left and Right step one character in reading order, mapped by the direction of the
// caret's paragraph: Right goes forward in left-to-right text and back in right-to-left text, so in text of
// one direction the caret moves the way the arrow points (in a word of the other direction inside it, it
// steps through that word in reading order). The word moves (Ctrl with an arrow) map the same way, forward
// to the end of a word and back to its start. Home and End go to the ends of the caret's line as drawn (in a
// one-line field, of the text), the document moves (Ctrl with Home and End) to the ends of the text; Up and
// Down to the line above and below, and Page Up and Page Down a page up and down, the text scrolling with
// the caret; from the first line up goes to the text's start, from the last down to its end (a one-line
// field's one line is both).
enum class CaretMove {
    left,
    right,
    wordLeft,
    wordRight,
    home,
    end,
    documentStart,
    documentEnd,
    up,
    down,
    pageUp,
    pageDown
};

// What receives typed text: the first responder among text fields and views.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void deleteForward() = 0;
    virtual void deleteWordBackward() = 0;
    virtual void deleteWordForward() = 0;
    virtual void moveCaret(CaretMove move, bool extendSelection) = 0;
    virtual void selectAll() = 0;
    // The selected text for the clipboard: none when nothing is selected or the text may not be copied.
    virtual std::optional<std::string> copyableText() const = 0;
    // Removes the selection, as cutting does once it is copied.
    virtual void deleteSelection() = 0;
    // Hands editing to the next (or previous) text control of the window, as Tab and Shift+Tab do.
    virtual void moveFocus(bool forward) = 0;
    // Text from the clipboard, inserted at the caret as the client takes line breaks.
    virtual void paste(const std::string& utf8) = 0;
    virtual void returnKeyPressed() = 0;
    // Asked to stop editing (another client takes over, or Escape).
    virtual bool resignFirstResponder() = 0;
};

// Routes the keyboard to the one text client that is first responder. The desktop side feeds it SDL text
// and key events (handleSDLEvent); tests call insertText/deleteBackward/pressReturn directly. Main thread
// only.
class TextInput {
public:
    static TextInput& shared();

    std::shared_ptr<TextInputClient> firstResponder() const { return first_.lock(); }
    // Makes `client` the first responder (nil clears it), starting or stopping SDL text input.
    void setFirstResponder(const std::shared_ptr<TextInputClient>& client);
    void clearIf(const TextInputClient* client);

    void insertText(const std::string& utf8);
    void deleteBackward();
    void deleteForward();
    void moveCaret(CaretMove move, bool extendSelection = false);
    // The clipboard's text in place of the selection, or at the caret (Ctrl+V, Shift+Insert).
    void paste();
    // The selection to the clipboard, then for cut out of the text; nothing when none is selected.
    void copy();
    void cut();
    void pressReturn();
    // Text input, the keys of TextKeyCommand, Return/Enter and Escape; true when the event was used.
    bool handleSDLEvent(const SDL_Event& event);

private:
    std::weak_ptr<TextInputClient> first_;
};

} // namespace quorbel::ui
