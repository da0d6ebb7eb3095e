/*
 * Maps an SDL key code and modifier mask to the editing command it stands for, or to none. The
 * modifiers are first reduced to three flags; Control counts only without Alt, so Ctrl+Alt (AltGr)
 * combinations fall through to typing. The key then picks a command: Control chooses the word or
 * document variant of a move and Shift sets the extend flag.
 */
#include "platform/ui/controls/TextKeyCommand.h"

#include <SDL.h>

namespace quorbel::ui {

namespace {

using Kind = TextKeyCommand::Kind;

// Non-move commands carry a placeholder move and no extension; TextInput reads move and extend
// only for Kind::move.
TextKeyCommand command(Kind kind) {
    return {kind, CaretMove::right, false};
}

TextKeyCommand move(CaretMove plain, CaretMove withControl, bool control, bool shift) {
    // Shift extends whatever the move; Control swaps in the second move, e.g. Ctrl+Shift+Left
    // gives {move, wordLeft, true}.
    return {Kind::move, control ? withControl : plain, shift};
}

} // namespace

std::optional<TextKeyCommand> textKeyCommand(std::int32_t key, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    // With Alt held, Control is ignored, so Ctrl+Alt+V returns none instead of pasting, and
    // Ctrl+Alt+Backspace deletes one character.
    const bool control = (modifiers & KMOD_CTRL) != 0 && !alt;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
    case SDLK_BACKSPACE:
        return command(control ? Kind::deleteWordBackward : Kind::deleteBackward);
    case SDLK_DELETE:
        // Shift+Delete cuts; with Ctrl added, Shift is ignored and a word is deleted forward.
        if (shift && !control)
            return command(Kind::cut);
        return command(control ? Kind::deleteWordForward : Kind::deleteForward);
    case SDLK_LEFT:
        return move(CaretMove::left, CaretMove::wordLeft, control, shift);
    case SDLK_RIGHT:
        return move(CaretMove::right, CaretMove::wordRight, control, shift);
    case SDLK_HOME:
        return move(CaretMove::home, CaretMove::documentStart, control, shift);
    case SDLK_END:
        return move(CaretMove::end, CaretMove::documentEnd, control, shift);
    case SDLK_UP:
        // Up, Down and the page keys pass the same move twice, so Ctrl+Up moves exactly like Up.
        return move(CaretMove::up, CaretMove::up, control, shift);
    case SDLK_DOWN:
        return move(CaretMove::down, CaretMove::down, control, shift);
    case SDLK_PAGEUP:
        return move(CaretMove::pageUp, CaretMove::pageUp, control, shift);
    case SDLK_PAGEDOWN:
        return move(CaretMove::pageDown, CaretMove::pageDown, control, shift);
    case SDLK_a:
        return control ? std::optional(command(Kind::selectAll)) : std::nullopt;
    case SDLK_c:
        return control ? std::optional(command(Kind::copy)) : std::nullopt;
    case SDLK_x:
        return control ? std::optional(command(Kind::cut)) : std::nullopt;
    case SDLK_v:
        return control ? std::optional(command(Kind::paste)) : std::nullopt;
    case SDLK_INSERT:
        // Shift+Insert pastes and Ctrl+Insert copies; plain Insert and Ctrl+Shift+Insert give
        // none.
        if (shift && !control)
            return command(Kind::paste);
        return control && !shift ? std::optional(command(Kind::copy)) : std::nullopt;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return command(Kind::returnKey);
    case SDLK_ESCAPE:
        return command(Kind::escape);
    case SDLK_TAB:
        // Alt+Tab is left to the system; any other Tab, even with Ctrl, moves focus.
        if (alt)
            return std::nullopt;
        return command(shift ? Kind::previousField : Kind::nextField);
    default:
        return std::nullopt;
    }
}

} // namespace quorbel::ui
