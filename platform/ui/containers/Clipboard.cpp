#include "platform/ui/containers/Clipboard.h"

#include <SDL.h>

namespace quorbel::ui {

namespace {
std::optional<std::string>& localClipboard() {
    static std::optional<std::string> text;
    return text;
}
} // namespace

void Clipboard::setString(const std::string& text) {
    localClipboard() = text;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetClipboardText(text.c_str());
}

std::optional<std::string> Clipboard::string() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        if (text) {
            std::string out(text);
            SDL_free(text);
            return out;
        }
    }
    return localClipboard();
}

} // namespace quorbel::ui
