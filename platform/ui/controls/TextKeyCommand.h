#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {

// What a key pressed while text is edited asks for, by the bindings desktop text entries share: the arrows,
// Home, End, Page Up and Page Down move (Shift extends the selection, Ctrl goes by word or to the text's
// ends); Backspace and Delete remove a character or, with Ctrl, a word; Ctrl+A selects all; Ctrl+C and
// Ctrl+Insert copy, Ctrl+X and Shift+Delete cut, Ctrl+V and Shift+Insert paste; Tab and Shift+Tab go to the
// next and previous field.
// Ctrl taken together with Alt is AltGr on many layouts, which types a character: it binds nothing.
struct TextKeyCommand {
    enum class Kind {
        move,               // the caret by `move`, extending the selection when `extend`
        deleteBackward,     // the selection, else the character before the caret
        deleteForward,      // the selection, else the character after it
        deleteWordBackward, // the selection, else back to the start of the word before the caret
        deleteWordForward,  // the selection, else on to the end of the word after it
        selectAll,
        copy,
        cut,
        paste,
        returnKey,
        escape,
        nextField,
        previousField,
    };
    Kind kind = Kind::move;
    CaretMove move = CaretMove::right;
    bool extend = false;
};

// The command of an SDL key code with its modifiers (SDL_Keymod bits); none for keys that type or that the
// text does not take.
std::optional<TextKeyCommand> textKeyCommand(std::int32_t key, std::uint16_t modifiers);

} // namespace quorbel::ui
