#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace quorbel::photos {

struct LibraryImage {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

// The library's order: newest first, then by path.
bool isNewerLibraryImage(const LibraryImage& a, const LibraryImage& b);

// How far a scan of the photos folder may go, so that a huge or deeply nested home cannot stall the picker.
struct LibraryScanLimits {
    // Folders below the root that are entered: 0 lists the root alone.
    int maxDepth = 4;
    // Folder entries looked at in all, files and folders alike; the scan stops once it has seen this many.
    std::size_t maxEntries = 20000;
    // Entries looked at before what was found so far is handed over (scans that report as they go).
    std::size_t batchEntries = 500;
};

// The JPEG and PNG files in `root` and its subfolders, newest first. Folders are visited breadth first, so
// when a limit cuts the scan short the photos nearest the root are the ones kept. Hidden files and folders
// (names starting with a dot, as the library's temporary copies do) are skipped, and symbolic links to
// folders are not followed, so a link back up the tree cannot loop.
std::vector<LibraryImage> scanLibraryImages(const std::filesystem::path& root, LibraryScanLimits limits = {});

// The same, handing over what it finds as it goes: `found` gets the images of each folder (a large folder in
// parts of at most `limits.batchEntries` entries looked at), unsorted, on the calling thread. Together the
// parts are what scanLibraryImages returns.
void scanLibraryImages(const std::filesystem::path& root, LibraryScanLimits limits,
                       const std::function<void(std::vector<LibraryImage> found)>& found);

} // namespace quorbel::photos
