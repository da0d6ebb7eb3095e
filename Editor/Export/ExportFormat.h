#pragma once

#include <cstdint>
#include <string>

// What the export sheet writes: a plain movie of the chosen length, or a live photo (always 5 s).
struct ExportFormat {
    enum class Kind { video, liveWallpaper };
    Kind kind = Kind::video;
    float duration = 5; // seconds

    static constexpr std::int32_t kFramesPerSecond = 30;

    static ExportFormat video(float seconds) { return {Kind::video, seconds}; }
    static ExportFormat liveWallpaper() { return {Kind::liveWallpaper, 5}; }

    bool isLivePhoto() const { return kind == Kind::liveWallpaper; }
    // duration × 30, cut to a whole number: 150, 300, 450, 600.
    std::int64_t frameCount() const { return std::int64_t(duration * float(kFramesPerSecond)); }
    // The "format" parameter of the "Export Done" event.
    const char* analyticsName() const { return isLivePhoto() ? "live photo" : "video"; }
};

// The progress label: the integer part of progress × 100 followed by "%".
std::string exportProgressText(float progress);

// A size as the platform's debug text, e.g. "(1080.0, 1920.0)": the shortest decimal that reads back as the
// same double, with at least one digit after the point.
std::string sizeDescription(double width, double height);
