#pragma once

#include "Editor/Export/VideoGeneratorDelegate.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ImageGenerator;

// Writes the offscreen frames of an ImageGenerator into a QuickTime movie "<identifier>.mov" in the
// temporary folder: H.264 at the canvas size, frame n at n/fps s; for a live photo with the content
// identifier in the movie's metadata and a still-image-time track pointing at frame 0.
//
// generate sets the writer up on the main thread, starts drawing the first frames while the encoder opens,
// and returns; frames are rendered and appended on the serial queue "mediaInputQueue" while the writer
// encodes on its own thread. Every run ends with exactly one videoGeneratorDidFinish on the main queue, after
// all progress calls: with no error when the movie is complete, with the error when the writer could not be
// made, started, fed or finished (the partial file is removed). A frame that could not be rendered is written
// opaque black. The run keeps the generator alive until it has finished; a released delegate only misses the
// calls. A cancelled run (cancelAll) ends without a finish call.
class VideoGenerator : public std::enable_shared_from_this<VideoGenerator> {
public:
    static std::shared_ptr<VideoGenerator> make(std::shared_ptr<ImageGenerator> imageGenerator);

    const std::shared_ptr<ImageGenerator> imageGenerator;
    std::weak_ptr<VideoGeneratorDelegate> delegate;

    void generate(std::int64_t frameCount, std::int32_t fps, const std::string& identifier, bool livePhoto,
                  double width, double height);

    // Where a run's files go: "<identifier>.mov" and the live photo's "<identifier>.jpg" in the temporary
    // folder.
    static std::filesystem::path movieURL(const std::string& identifier);
    static std::filesystem::path stillURL(const std::string& identifier);
    // Whether a file name is one of those: a UUID in its upper-case string form with ".mov" or ".jpg".
    static bool isRunFileName(const std::string& name);

    // Stops every run whose finish has not reached the main queue yet, for quitting: no frame is drawn or
    // encoded once this returns (it waits for the frame being drawn), the runs' movies and stills are
    // removed, and no progress or finish call follows. Main thread.
    static void cancelAll();

private:
    struct Run;
    // The runs started on the main thread and not yet cancelled (main thread only).
    static std::vector<std::weak_ptr<Run>>& runs();
    explicit VideoGenerator(std::shared_ptr<ImageGenerator> imageGenerator);
    // Starts drawing the next frames until the image generator's queue is full or all are drawn.
    static void drawAhead(Run& run);
    static void writeFrames(const std::shared_ptr<Run>& run);
    static void finish(const std::shared_ptr<Run>& run);
    static void cancel(Run& run);
    static void deliverFinish(const std::shared_ptr<Run>& run,
                              std::optional<quorbel::media::MediaError> error);
};
