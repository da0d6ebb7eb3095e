#include "platform/ui/containers/Clipboard.h"

#include <SDL.h>

#include <memory>
#include <string_view>

#include "platform/ui/x11/X11Selection.h"

namespace quorbel::ui {

namespace {

enum class Desktop { none, x11, other };

Desktop desktop() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return Desktop::none;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11" ? Desktop::x11 : Desktop::other;
}

std::optional<std::string>& localClipboard() {
    static std::optional<std::string> text;
    return text;
}

// SDL's own X clipboard takes no text handed over in chunks; ours, on the display SDL uses, does. Opened on
// first use and kept for the process.
x11::X11Selection* x11Clipboard() {
    static const std::unique_ptr<x11::X11Selection> selection = x11::X11Selection::open(nullptr);
    return selection.get();
}

std::optional<std::string> sdlClipboardText() {
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) // how SDL says it could not get the text
        return std::nullopt;
    return out;
}

} // namespace

void Clipboard::setString(const std::string& text) {
    switch (desktop()) {
    case Desktop::none:
        localClipboard() = text;
        return;
    case Desktop::x11:
        if (x11::X11Selection* selection = x11Clipboard()) {
            // Not taken only when another program took it at the same moment, whose text is then the
            // clipboard's.
            [[maybe_unused]] const bool taken = selection->setText(text);
            return;
        }
        break;
    case Desktop::other:
        break;
    }
    SDL_SetClipboardText(text.c_str());
}

std::optional<std::string> Clipboard::string() {
    switch (desktop()) {
    case Desktop::none:
        return localClipboard();
    case Desktop::x11:
        if (x11::X11Selection* selection = x11Clipboard())
            return selection->text();
        break;
    case Desktop::other:
        break;
    }
    return sdlClipboardText();
}

} // namespace quorbel::ui
