#include "platform/ui/controls/TextInput.h"

#include <SDL.h>

#include "platform/ui/containers/Clipboard.h"

namespace quorbel::ui {

TextInput& TextInput::shared() {
    static TextInput input;
    return input;
}

void TextInput::setFirstResponder(const std::shared_ptr<TextInputClient>& client) {
    first_ = client;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (client)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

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

void TextInput::moveCaret(CaretMove move) {
    if (auto c = first_.lock())
        c->moveCaret(move);
}

void TextInput::paste() {
    auto c = first_.lock();
    if (!c)
        return;
    if (auto text = Clipboard::string(); text && !text->empty())
        c->paste(*text);
}

void TextInput::pressReturn() {
    if (auto c = first_.lock())
        c->returnKeyPressed();
}

bool TextInput::handleSDLEvent(const SDL_Event& event) {
    auto client = first_.lock();
    if (!client)
        return false;
    if (event.type == SDL_TEXTINPUT) {
        client->insertText(event.text.text);
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    const Uint16 mod = event.key.keysym.mod;
    const bool control = (mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0;
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        client->deleteBackward();
        return true;
    case SDLK_DELETE:
        client->deleteForward();
        return true;
    case SDLK_LEFT:
        client->moveCaret(CaretMove::left);
        return true;
    case SDLK_RIGHT:
        client->moveCaret(CaretMove::right);
        return true;
    case SDLK_HOME:
        client->moveCaret(CaretMove::home);
        return true;
    case SDLK_END:
        client->moveCaret(CaretMove::end);
        return true;
    case SDLK_UP:
        client->moveCaret(CaretMove::up);
        return true;
    case SDLK_DOWN:
        client->moveCaret(CaretMove::down);
        return true;
    case SDLK_v:
        if (!control)
            return false;
        paste();
        return true;
    case SDLK_INSERT:
        if ((mod & KMOD_SHIFT) == 0)
            return false;
        paste();
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        client->returnKeyPressed();
        return true;
    case SDLK_ESCAPE:
        client->resignFirstResponder();
        return true;
    default:
        return false;
    }
}

} // namespace quorbel::ui
