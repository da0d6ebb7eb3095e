/*
 * Maps a window width in points to its horizontal size class.
 */
#include "platform/ui/TraitCollection.h"

namespace quorbel::ui {

UserInterfaceSizeClass horizontalSizeClass(double widthPoints) {
    // Written negated so that NaN also counts as no width.
    if (!(widthPoints > 0))
        return UserInterfaceSizeClass::unspecified;
    return widthPoints >= 600 ? UserInterfaceSizeClass::regular : UserInterfaceSizeClass::compact;
}

} // namespace quorbel::ui
