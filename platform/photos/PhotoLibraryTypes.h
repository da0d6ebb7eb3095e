#pragma once

#include <optional>
#include <string>

namespace quorbel::photos {

// Whether the app may add to the photo library. Raw values follow the phone platform's enumeration.
enum class AuthorizationStatus : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
    limited = 4,
};

std::optional<AuthorizationStatus> authorizationStatusFromRaw(int raw);

// Kinds of file an asset is made of.
enum class AssetResourceType : int {
    photo = 1,
    video = 2,
    pairedVideo = 9, // the movie of a live photo
};

// Options for adding a resource; the defaults are the only behaviour (the file is copied).
struct AssetResourceCreationOptions {};

// Why a change was not made, in words shown to the user ("Error saving. Reason: ...").
struct PhotoLibraryError {
    enum class Code {
        accessDenied,       // the user has not allowed access
        invalidRequest,     // a request without resources, duplicated resources, made outside a change block
        missingFile,        // a resource file does not exist or cannot be read
        invalidResource,    // a file is not a readable movie or image
        identifierMismatch, // the still and the movie of a live photo do not carry the same identifier
        writeFailed,        // copying into the library failed
    };
    Code code = Code::invalidRequest;
    std::string localizedDescription;
};

} // namespace quorbel::photos
