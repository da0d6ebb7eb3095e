#pragma once

#include "platform/media/MediaError.h"

#include <optional>
#include <string>

// What the movie writer tells the export sheet, on the main queue: progress after each appended frame
// (frames so far ÷ all frames) and, exactly once per run, the end, with the error when the movie could not
// be written (its file is then gone).
class VideoGeneratorDelegate {
public:
    virtual ~VideoGeneratorDelegate() = default;
    virtual void videoGeneratorDidProgress(float progress) = 0;
    virtual void videoGeneratorDidFinish(const std::string& identifier,
                                         const std::optional<quorbel::media::MediaError>& error) = 0;
};
