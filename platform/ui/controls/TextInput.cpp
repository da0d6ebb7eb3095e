#include "platform/ui/controls/TextInput.h"

#include <SDL.h>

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
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        client->deleteBackward();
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
