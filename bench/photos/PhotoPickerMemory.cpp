// What the photo picker costs over a folder of camera photos (8000 x 6000 JPEGs), beside decoding one of
// them alone in the same run:
//   photo_picker_memory [folder]     makes the photos under `folder` (a temporary folder by default) and
//                                    runs every scenario in a process of its own, then prints a table;
//   photo_picker_memory <scenario> <folder>   one scenario: "alone" (one photo decoded whole), "empty"
//                                    (the picker over no photos), "grid16", "grid200" (the picker over 16 or
//                                    200 photos until every cell on screen shows its thumbnail; the 200 are
//                                    then scrolled through to the end). Prints "peak-kB milliseconds".
// Peak memory is the process's peak resident size (VmHWM), reset just before the scenario starts. The time is
// from asking for the picture (decode, or presenting the picker) to the first thumbnail on screen (for
// "alone": to the decoded picture).

#include "LargePhotos.h"

#include "bench/support/ProcessMemory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/ImagePickerGridViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorbel;
using bench::resetPeakMemory;
using bench::statusKilobytes;
using Clock = std::chrono::steady_clock;

constexpr int photoWidth = 8000, photoHeight = 6000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::filesystem::path folderOf(const std::filesystem::path& root, int photos) {
    return root / ("photos" + std::to_string(photos));
}

// One photo written, then linked under many names: the decoding work is the same as for distinct files.
bool makeFolders(const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    const auto model = root / "model.jpg";
    if (!std::filesystem::exists(model) &&
        !photos::testing::writeMarkedJpeg(model, photoWidth, photoHeight, 1, 85, 40))
        return false;
    for (int count : {0, 16, 200}) {
        const auto folder = folderOf(root, count);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            const auto file = folder / ("IMG_" + std::to_string(1000 + i) + ".jpg");
            if (!std::filesystem::exists(file))
                std::filesystem::create_hard_link(model, file);
        }
    }
    return true;
}

bool anyThumbnailShown(ui::CollectionView& grid) {
    for (const auto& cell : grid.visibleCells())
        if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(7));
            picture && picture->image())
            return true;
    return false;
}

bool allThumbnailsShown(ui::CollectionView& grid) {
    const auto cells = grid.visibleCells();
    if (cells.empty())
        return false;
    for (const auto& cell : cells) {
        auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(7));
        if (!picture || !picture->image())
            return false;
    }
    return true;
}

// Runs the picker over `folder` until the thumbnails on screen show; the milliseconds to the first.
double runPicker(const std::filesystem::path& folder, int photos, bool scrollThrough) {
    auto& loop = foundation::RunLoop::main();
    ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) / "App" /
                                                     "resources");
    ui::WindowOptions options;
    options.headless = true;
    options.size = ui::Size{375, 667};
    options.scale = 2;
    auto window = ui::Window::make(options);
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto library = photos::PhotoLibrary::make({folder, folder.parent_path() / "authorization", folder});
    resetPeakMemory();
    const auto start = Clock::now();
    auto picker = photos::ImagePickerController::make(library);
    host->present(picker, false);
    auto grid = picker->gridController()->collectionView();
    double first = -1;
    if (photos == 0) {
        loop.runUntil([&] { return false; }, 1.0);
        return millisecondsSince(start);
    }
    loop.runUntil(
        [&] {
            if (first < 0 && anyThumbnailShown(*grid))
                first = millisecondsSince(start);
            return allThumbnailsShown(*grid);
        },
        600);
    if (scrollThrough) {
        // A screen at a time, waiting for each screen's thumbnails.
        while (grid->contentOffset().y + grid->bounds().size.height < grid->contentSize().height - 1) {
            grid->setContentOffset({0, std::min(grid->contentOffset().y + grid->bounds().size.height,
                                                grid->contentSize().height - grid->bounds().size.height)});
            grid->layoutIfNeeded();
            loop.runUntil([&] { return allThumbnailsShown(*grid); }, 600);
        }
    }
    return first;
}

int runScenario(const std::string& scenario, const std::filesystem::path& root) {
    double milliseconds = 0;
    if (scenario == "alone") {
        resetPeakMemory();
        const auto start = Clock::now();
        auto image =
            graphics::imageWithContentsOfFile(root / "model.jpg", graphics::DecodeOptions::outside());
        milliseconds = millisecondsSince(start);
        if (!image)
            return 1;
    } else if (scenario == "empty") {
        milliseconds = runPicker(folderOf(root, 0), 0, false);
    } else if (scenario == "grid16") {
        milliseconds = runPicker(folderOf(root, 16), 16, false);
    } else if (scenario == "grid200") {
        milliseconds = runPicker(folderOf(root, 200), 200, true);
    } else {
        return 2;
    }
    std::printf("%ld %.1f\n", statusKilobytes("VmHWM:"), milliseconds);
    return 0;
}

struct Figures {
    long peakKilobytes = -1;
    double milliseconds = -1;
};

Figures runChild(const char* self, const std::string& scenario, const std::filesystem::path& root) {
    const std::string command = std::string(self) + " " + scenario + " '" + root.string() + "'";
    Figures figures;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%ld %lf", &figures.peakKilobytes, &figures.milliseconds) != 2)
            figures = {};
        ::pclose(child);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3)
        return runScenario(argv[1], argv[2]);
    const std::filesystem::path root = argc == 2 ? std::filesystem::path(argv[1])
                                                 : std::filesystem::temp_directory_path() /
                                                       ("quorbel-picker-bench-" + std::to_string(::getpid()));
    if (!makeFolders(root)) {
        std::fprintf(stderr, "cannot write the photos under %s\n", root.c_str());
        return 1;
    }
    const Figures alone = runChild(argv[0], "alone", root);
    const Figures empty = runChild(argv[0], "empty", root);
    std::printf("one %dx%d JPEG decoded alone: peak %ld MB, %.0f ms\n", photoWidth, photoHeight,
                alone.peakKilobytes / 1024, alone.milliseconds);
    std::printf("picker over no photos:           peak %ld MB\n", empty.peakKilobytes / 1024);
    for (const char* scenario : {"grid16", "grid200"}) {
        const Figures grid = runChild(argv[0], scenario, root);
        std::printf(
            "picker %-8s peak %ld MB (%.2f x the empty picker, %.2f x one photo alone); first thumbnail "
            "%.0f ms (%.2f x one decode)\n",
            scenario, grid.peakKilobytes / 1024, double(grid.peakKilobytes) / empty.peakKilobytes,
            double(grid.peakKilobytes) / alone.peakKilobytes, grid.milliseconds,
            grid.milliseconds / alone.milliseconds);
    }
    if (argc < 2)
        std::filesystem::remove_all(root);
    return 0;
}
