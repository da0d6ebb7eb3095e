/*
 * Walks a photos folder breadth first within set limits and collects its JPEG and PNG files with
 * their modification times. The callback form hands over images in parts as it goes. The vector
 * form gathers every part and sorts the result into the library's order with isNewerLibraryImage.
 */
#include "platform/photos/LibraryScan.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

namespace quorbel::photos {

namespace {

bool isImageName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

} // namespace

void scanLibraryImages(const std::filesystem::path& root, LibraryScanLimits limits,
                       const std::function<void(std::vector<LibraryImage> found)>& found) {
    std::vector<LibraryImage> images;
    // Empties images while handing them over, so no image is ever handed over twice. An empty part
    // is never reported.
    const auto handOver = [&] {
        if (!images.empty())
            found(std::exchange(images, {}));
    };
    std::deque<std::pair<std::filesystem::path, int>> folders{{root, 0}};
    std::size_t seen = 0;
    // seen counts every entry across all folders, hidden ones included, so maxEntries bounds the
    // whole scan.
    while (!folders.empty() && seen < limits.maxEntries) {
        auto [folder, depth] = std::move(folders.front());
        folders.pop_front();
        std::error_code ec;
        std::filesystem::directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, ec);
        for (; !ec && it != std::filesystem::directory_iterator() && seen < limits.maxEntries;
             it.increment(ec)) {
            // With batchEntries 500, a part is handed over when seen reaches 500, 1000 and so on,
            // before that entry is looked at. max(1, …) keeps a value of 0 from dividing by zero.
            if (++seen % std::max<std::size_t>(1, limits.batchEntries) == 0)
                handOver();
            const auto& entry = *it;
            if (entry.path().filename().string().starts_with("."))
                continue;
            std::error_code entryError;
            // is_directory follows the link, so this matches a link to a folder and skips it.
            if (entry.is_symlink(entryError) && entry.is_directory(entryError))
                continue;
            if (entry.is_directory(entryError)) {
                if (depth < limits.maxDepth)
                    folders.emplace_back(entry.path(), depth + 1);
                continue;
            }
            if (!isImageName(entry.path()) || !entry.is_regular_file(entryError))
                continue;
            const auto modified = entry.last_write_time(entryError);
            // A file whose modification time cannot be read is left out.
            if (!entryError)
                images.push_back({entry.path(), modified});
        }
        // Hands over what remains for this folder before the next folder is taken.
        handOver();
    }
}

bool isNewerLibraryImage(const LibraryImage& a, const LibraryImage& b) {
    // Breaking ties by path gives a strict, repeatable order for files modified at the same time.
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
}

std::vector<LibraryImage> scanLibraryImages(const std::filesystem::path& root, LibraryScanLimits limits) {
    std::vector<LibraryImage> images;
    scanLibraryImages(root, limits, [&](std::vector<LibraryImage> found) {
        images.insert(images.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    });
    std::sort(images.begin(), images.end(), isNewerLibraryImage);
    return images;
}

} // namespace quorbel::photos
