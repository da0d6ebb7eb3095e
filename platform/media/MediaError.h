#pragma once

#include <string>

namespace quorbel::media {

// Why a media operation failed, in words a person can read (shown in "Error saving. Reason: ...").
struct MediaError {
    enum class Code {
        unknown,
        fileExists,          // the output file is already there
        cannotCreateFile,    // the folder is missing or not writable
        writeFailed,         // the disk refused the data
        encoderFailed,       // the video encoder refused the settings or a frame
        invalidSettings,     // an input's settings cannot be written
        invalidMediaData,    // a frame or metadata group that does not fit its input
        operationNotAllowed, // appended after finishing, before the session, ...
    };
    Code code = Code::unknown;
    std::string localizedDescription;
};

} // namespace quorbel::media
