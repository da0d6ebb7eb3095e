/*
 * Holds the version strings fixed at build time in one process-wide instance and answers the two
 * information-dictionary keys by name.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/BundleVersion.h"

namespace quorbel::foundation {

Bundle::Bundle() : shortVersion_(QUORBEL_BUNDLE_SHORT_VERSION), buildVersion_(QUORBEL_BUNDLE_VERSION) {}

const Bundle& Bundle::main() {
    // Built once, on the first call.
    static const Bundle bundle;
    return bundle;
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    if (key == "CFBundleShortVersionString")
        return shortVersion_;
    if (key == "CFBundleVersion")
        return buildVersion_;
    return std::nullopt;
}

} // namespace quorbel::foundation
