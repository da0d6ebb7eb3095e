/*
 * Builds the editor's notice for a failed save after rest from two localized fixed sentences with
 * the store failure's reason between them.
 */
#include "Model/ProjectControllerSaveNotice.h"

#include "Model/StoreFailure.h"
#include "platform/foundation/Localization.h"

using quorbel::foundation::localized;

std::string saveFailureNotice(const quorbel::store::StoreError& error) {
    return localized("Your changes are not saved yet: ") + StoreFailure::describe(error).saveReason() + ". " +
           localized("Saving is tried again each time you pause.");
}
