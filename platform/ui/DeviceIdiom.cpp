/*
 * Answers the process's idiom from a test override when one is set, and otherwise from
 * QUORBEL_IDIOM, read once and cached. Clearing the override with an empty optional returns to the
 * cached value.
 */
#include "platform/ui/DeviceIdiom.h"

#include <cstdlib>

namespace quorbel::ui {

namespace {

std::optional<UserInterfaceIdiom>& overrideIdiom() {
    static std::optional<UserInterfaceIdiom> idiom;
    return idiom;
}

UserInterfaceIdiom fromEnvironment() {
    const char* text = std::getenv("QUORBEL_IDIOM");
    return text ? DeviceIdiom::parse(text).value_or(UserInterfaceIdiom::phone) : UserInterfaceIdiom::phone;
}

} // namespace

UserInterfaceIdiom DeviceIdiom::current() {
    if (overrideIdiom()) {
        return *overrideIdiom();
    }
    // Only the first call made without an override reads the environment, so later changes to the
    // variable are never seen.
    static const UserInterfaceIdiom fromSetting = fromEnvironment();
    return fromSetting;
}

void DeviceIdiom::setCurrentForTesting(std::optional<UserInterfaceIdiom> idiom) {
    overrideIdiom() = idiom;
}

std::optional<UserInterfaceIdiom> DeviceIdiom::parse(const std::string& text) {
    if (text == "phone") {
        return UserInterfaceIdiom::phone;
    }
    if (text == "pad") {
        return UserInterfaceIdiom::pad;
    }
    return std::nullopt;
}

} // namespace quorbel::ui
