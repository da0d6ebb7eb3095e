/*
 * Loads named PNG images from a resources folder once and hands out the same shared image for the
 * same name afterwards. One process-wide catalogue holds the folder, the loaded images, the
 * template-name list (read lazily) and a registry of images marked as templates. The test hook
 * resets all of it at once. Template status is kept per image object, by address with a weak
 * reference, so an image made by withRenderingMode can be marked or left unmarked on its own.
 */
#include "platform/ui/assets/ImageAssets.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

namespace quorbel::ui {

namespace {

namespace fs = std::filesystem;

// The override set through the test hook wins over directory, which is located once on first use
// and kept.
struct Catalogue {
    std::optional<fs::path> overrideDirectory;
    std::optional<fs::path> directory;
    std::map<std::string, std::shared_ptr<const graphics::Image>> images;
    // Unset until first needed; after reading, an empty set means the list file had no names or
    // could not be opened.
    std::optional<std::set<std::string>> templateNames;
    // Images drawn as templates, by identity. Entries whose image is gone are never looked up again
    // because a new image cannot share the address of a live one.
    std::map<const graphics::Image*, std::weak_ptr<const graphics::Image>> templates;
};

// A function-local static, built on the first call and shared by every function here.
Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Tries the environment variable (ignored when empty), then three folders relative to the
// executable's real path read from /proc/self/exe, then the folder fixed at build time. When that
// link cannot be read, the executable-relative candidates are skipped.
fs::path locateResources() {
    if (const char* env = std::getenv("QUORBEL_RESOURCES"); env && *env)
        return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {exe.parent_path() / "resources", exe.parent_path() / ".." / "App" / "resources",
              exe.parent_path() / ".." / ".." / "App" / "resources"}) {
            if (isDirectory(candidate))
                return candidate.lexically_normal();
        }
    }
    // The source tree's folder, fixed when the build was configured (a compiler cache may shorten __FILE__
    // to a relative path, which would depend on the working folder).
    return QUORBEL_SOURCE_RESOURCES;
}

const std::set<std::string>& templateNames() {
    auto& c = catalogue();
    if (!c.templateNames) {
        c.templateNames.emplace();
        std::ifstream in(ImageAssets::resourcesDirectory() / "template-images.txt");
        std::string line;
        while (std::getline(in, line)) {
            // Trailing carriage returns and spaces are stripped so files with CRLF endings still
            // match names. Blank lines and lines starting with '#' add nothing.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty() && line.front() != '#')
                c.templateNames->insert(line);
        }
    }
    return *c.templateNames;
}

void markTemplate(const std::shared_ptr<const graphics::Image>& image) {
    auto& templates = catalogue().templates;
    // Entries whose image has been freed are pruned on each mark, so the map does not keep
    // growing.
    std::erase_if(templates, [](const auto& kv) { return kv.second.expired(); });
    templates[image.get()] = image;
}

} // namespace

fs::path ImageAssets::resourcesDirectory() {
    auto& c = catalogue();
    if (c.overrideDirectory)
        return *c.overrideDirectory;
    if (!c.directory)
        c.directory = locateResources();
    return *c.directory;
}

// Every cache is dropped with the folder, so the next lookup reloads from disk and rereads the
// template list. Passing nullopt goes back to locating the folder.
void ImageAssets::setResourcesDirectoryForTesting(std::optional<fs::path> directory) {
    auto& c = catalogue();
    c.overrideDirectory = std::move(directory);
    c.directory.reset();
    c.images.clear();
    c.templateNames.reset();
    c.templates.clear();
}

std::shared_ptr<const graphics::Image> ImageAssets::named(const std::string& name) {
    auto& c = catalogue();
    if (auto it = c.images.find(name); it != c.images.end())
        return it->second;
    // A name is a file name in the folder, never a path.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return nullptr;
    fs::path dir = resourcesDirectory();
    std::shared_ptr<const graphics::Image> image;
    for (auto [suffix, scale] : {std::pair{"@3x.png", 3.0}, {"@2x.png", 2.0}, {".png", 1.0}}) {
        fs::path file = dir / (name + suffix);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        auto decoded = graphics::decodeImageFile(file);
        if (!decoded.image)
            continue;
        image = decoded.image->withScale(scale);
        break;
    }
    // Failures are not cached, so a name with no file is looked for on disk again at every call.
    if (!image)
        return nullptr;
    if (templateNames().count(name))
        markTemplate(image);
    c.images[name] = image;
    return image;
}

bool ImageAssets::isTemplate(const graphics::Image* image) {
    if (!image)
        return false;
    auto& templates = catalogue().templates;
    auto it = templates.find(image);
    // A hit counts only while the recorded image is still alive and is this very object.
    return it != templates.end() && it->second.lock().get() == image;
}

std::shared_ptr<const graphics::Image>
ImageAssets::withRenderingMode(const std::shared_ptr<const graphics::Image>& image, ImageRenderingMode mode) {
    // Automatic and null images are handed back as they are.
    if (!image || mode == ImageRenderingMode::automatic)
        return image;
    auto copy = image->withScale(image->scale());
    // Only alwaysTemplate marks the returned image; alwaysOriginal returns it unmarked.
    if (mode == ImageRenderingMode::alwaysTemplate)
        markTemplate(copy);
    return copy;
}

} // namespace quorbel::ui
