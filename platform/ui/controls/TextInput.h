#pragma once

#include <memory>
#include <string>

union SDL_Event;

namespace quorbel::ui {

// What receives typed text: the first responder among text fields.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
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
    void pressReturn();
    // Text input, Backspace, Return/Enter and Escape; true when the event was used.
    bool handleSDLEvent(const SDL_Event& event);

private:
    std::weak_ptr<TextInputClient> first_;
};

} // namespace quorbel::ui
