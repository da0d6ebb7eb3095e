#pragma once

#include <optional>
#include <string>

namespace quorbel::ui {

// Which kind of device the app behaves as: the borders and brushes of the editor grow on a pad.
enum class UserInterfaceIdiom : int {
    phone = 0,
    pad = 1,
};

// The process's idiom: from QUORBEL_IDIOM ("phone" or "pad") on first use, phone when unset or unknown.
// Tests may override it.
class DeviceIdiom {
public:
    static UserInterfaceIdiom current();
    static void setCurrentForTesting(std::optional<UserInterfaceIdiom> idiom);

    // "phone" and "pad"; none for any other text.
    static std::optional<UserInterfaceIdiom> parse(const std::string& text);
};

} // namespace quorbel::ui
