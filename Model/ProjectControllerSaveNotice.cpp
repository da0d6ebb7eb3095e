#include "Model/ProjectControllerSaveNotice.h"

#include "Model/StoreFailure.h"
#include "platform/foundation/Localization.h"

using quorbel::foundation::localized;

std::string saveFailureNotice(const quorbel::store::StoreError& error) {
    const auto failure = StoreFailure::describe(error);
    return localized("Your changes are not saved yet: ") + failure.plainCause() + " (" + failure.detail +
           "). " + localized("Saving is tried again each time you pause.");
}
