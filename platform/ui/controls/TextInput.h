#pragma once

#include <memory>
#include <string>

union SDL_Event;

namespace quorbel::ui {

// Caret moves by key. Left and Right step one character in reading order, mapped by the direction of the
// caret's paragraph: Right goes forward in left-to-right text and back in right-to-left text, so in text of
// one direction the caret moves the way the arrow points (in a word of the other direction inside it, it
// steps through that word in reading order). Home and End go to the ends of the caret's line; Up and Down to
// the line above and below (nothing in a one-line field).
enum class CaretMove { left, right, home, end, up, down };

// What receives typed text: the first responder among text fields and views.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void deleteForward() = 0;
    virtual void moveCaret(CaretMove move) = 0;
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
    void moveCaret(CaretMove move);
    // The clipboard's text at the caret (Ctrl+V, Shift+Insert).
    void paste();
    void pressReturn();
    // Text input, the editing keys (Backspace, Delete, arrows, Home, End), Ctrl+V and Shift+Insert,
    // Return/Enter and Escape; true when the event was used.
    bool handleSDLEvent(const SDL_Event& event);

private:
    std::weak_ptr<TextInputClient> first_;
};

} // namespace quorbel::ui
