/*
 * Keeps one weak reference to the text client being edited and forwards keyboard input to it. The
 * direct calls and handleSDLEvent each lock that reference first and do nothing when no client is
 * alive. handleSDLEvent takes SDL_TEXTINPUT as typed text and turns SDL_KEYDOWN into a
 * TextKeyCommand, then calls the matching client method. Copy, cut and paste go through the
 * Clipboard here, so the client only supplies or takes text. setFirstResponder switches SDL text
 * input on or off along with the choice of client.
 */
#include "platform/ui/controls/TextInput.h"

#include <SDL.h>

#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextKeyCommand.h"

namespace quorbel::ui {

// Built on the first call and shared by every caller afterwards.
TextInput& TextInput::shared() {
    static TextInput input;
    return input;
}

void TextInput::setFirstResponder(const std::shared_ptr<TextInputClient>& client) {
    first_ = client;
    // SDL text input is toggled only once the video subsystem is up, so the routing also works
    // without SDL video, as when it is driven directly.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (client)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

// Clears only when `client` is still the responder, so a client that lost focus earlier cannot
// drop a newer one.
void TextInput::clearIf(const TextInputClient* client) {
    if (first_.lock().get() == client)
        setFirstResponder(nullptr);
}

void TextInput::insertText(const std::string& utf8) {
    if (auto c = first_.lock())
        c->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (auto c = first_.lock())
        c->deleteBackward();
}

void TextInput::deleteForward() {
    if (auto c = first_.lock())
        c->deleteForward();
}

void TextInput::moveCaret(CaretMove move, bool extendSelection) {
    if (auto c = first_.lock())
        c->moveCaret(move, extendSelection);
}

void TextInput::paste() {
    auto c = first_.lock();
    if (!c)
        return;
    // A missing or empty clipboard string pastes nothing and leaves the selection in place.
    if (auto text = Clipboard::string(); text && !text->empty())
        c->paste(*text);
}

void TextInput::copy() {
    if (auto c = first_.lock())
        if (auto text = c->copyableText())
            Clipboard::setString(*text);
}

void TextInput::cut() {
    auto c = first_.lock();
    if (!c)
        return;
    // Deletion happens only after the text reached the clipboard; with no copyable selection
    // nothing is removed.
    if (auto text = c->copyableText()) {
        Clipboard::setString(*text);
        c->deleteSelection();
    }
}

void TextInput::pressReturn() {
    if (auto c = first_.lock())
        c->returnKeyPressed();
}

bool TextInput::handleSDLEvent(const SDL_Event& event) {
    auto client = first_.lock();
    // With no first responder, every event is left for other handlers.
    if (!client)
        return false;
    if (event.type == SDL_TEXTINPUT) {
        client->insertText(event.text.text);
        return true;
    }
    // Key-ups and other events are not consumed, nor are key-downs that map to no command, such as
    // letters that arrive as SDL_TEXTINPUT instead.
    if (event.type != SDL_KEYDOWN)
        return false;
    const auto command = textKeyCommand(event.key.keysym.sym, event.key.keysym.mod);
    if (!command)
        return false;
    using Kind = TextKeyCommand::Kind;
    switch (command->kind) {
    case Kind::move:
        client->moveCaret(command->move, command->extend);
        break;
    case Kind::deleteBackward:
        client->deleteBackward();
        break;
    case Kind::deleteForward:
        client->deleteForward();
        break;
    case Kind::deleteWordBackward:
        client->deleteWordBackward();
        break;
    case Kind::deleteWordForward:
        client->deleteWordForward();
        break;
    case Kind::selectAll:
        client->selectAll();
        break;
    // Clipboard commands use this object's own copy, cut and paste, which read or write the
    // Clipboard around the client calls.
    case Kind::copy:
        copy();
        break;
    case Kind::cut:
        cut();
        break;
    case Kind::paste:
        paste();
        break;
    case Kind::returnKey:
        client->returnKeyPressed();
        break;
    case Kind::escape:
        client->resignFirstResponder();
        break;
    case Kind::nextField:
    case Kind::previousField:
        // The kind picks the direction: nextField passes true (Tab), previousField false
        // (Shift+Tab).
        client->moveFocus(command->kind == Kind::nextField);
        break;
    }
    return true;
}

} // namespace quorbel::ui
