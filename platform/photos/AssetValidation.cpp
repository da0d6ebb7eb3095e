/*
 * Turns one asset creation request into a placement plan or the first error found. planAsset
 * checks the set of resource kinds, then opens each file through the movie reader or the image
 * decoders. For a live photo it compares the content identifier in the movie's metadata with the
 * one in the still's Apple maker note. The helpers return an error or their parsed result in a
 * variant, and the photo bytes read once are reused for the EXIF check.
 */
#include "platform/photos/AssetValidation.h"

#include "platform/graphics/ExifReader.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/media/MovieFileReader.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace quorbel::photos {

namespace {

// Movie-level metadata key whose value must equal the still's content identifier.
constexpr const char* kContentIdentifierKey = "com.apple.quicktime.content.identifier";
// Key that the movie's timed-metadata track must list for the movie to count as a live photo's
// movie.
constexpr const char* kStillImageTimeKey = "mdta/com.apple.quicktime.still-image-time";

PhotoLibraryError error(PhotoLibraryError::Code code, std::string text) {
    return PhotoLibraryError{code, std::move(text)};
}

// Only the file name goes into messages: /a/b/IMG_1.mov gives "IMG_1.mov", quotes included.
std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.filename().string() + "\"";
}

std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// First resource of the type; planAsset has already refused repeated types, so there is at most
// one.
const AssetResource* find(const AssetCreationRequest& request, AssetResourceType type) {
    for (const AssetResource& r : request.resources())
        if (r.type == type)
            return &r;
    return nullptr;
}

std::optional<PhotoLibraryError> checkExists(const AssetResource& resource) {
    std::error_code ec;
    // The error_code form keeps filesystem failures from throwing; they, and a directory at the
    // path, count as a missing file.
    if (!std::filesystem::is_regular_file(resource.fileURL, ec))
        return error(PhotoLibraryError::Code::missingFile,
                     "The file " + quoted(resource.fileURL) + " does not exist.");
    return std::nullopt;
}

std::variant<media::MovieInfo, PhotoLibraryError> checkMovie(const AssetResource& resource) {
    if (auto missing = checkExists(resource))
        return *missing;
    std::string reason;
    auto info = media::readMovieInfo(resource.fileURL, &reason);
    if (!info)
        return error(PhotoLibraryError::Code::invalidResource,
                     "The movie " + quoted(resource.fileURL) + " cannot be read: " + reason);
    // A movie needs a video track with at least one sample.
    const media::MovieTrackInfo* video = info->firstTrack("vide");
    if (!video || video->sampleSizes.empty())
        return error(PhotoLibraryError::Code::invalidResource,
                     "The movie " + quoted(resource.fileURL) + " has no video.");
    return std::move(*info);
}

struct CheckedPhoto {
    std::string extension;
    std::vector<std::uint8_t> bytes;
};

std::variant<CheckedPhoto, PhotoLibraryError> checkPhoto(const AssetResource& resource) {
    if (auto missing = checkExists(resource))
        return *missing;
    auto bytes = readAll(resource.fileURL);
    if (!bytes)
        return error(PhotoLibraryError::Code::missingFile,
                     "The file " + quoted(resource.fileURL) + " cannot be read.");
    const auto format = graphics::sniffImageFormat(*bytes);
    // A JPEG must pass both the structure check and a full decode, a PNG only the decode; any
    // other sniffed format is unreadable.
    const bool readable = format == graphics::ImageFormat::jpeg
                              ? graphics::isWellFormedJpeg(*bytes) && graphics::decodeJPEG(*bytes)
                              : format == graphics::ImageFormat::png && graphics::decodePNG(*bytes);
    if (!readable)
        return error(PhotoLibraryError::Code::invalidResource,
                     "The photo " + quoted(resource.fileURL) + " is not a readable image.");
    // The extension follows the sniffed content, not the file's name: PNG data saved as .jpg is
    // planned as .png.
    return CheckedPhoto{format == graphics::ImageFormat::jpeg ? ".jpg" : ".png", std::move(*bytes)};
}

} // namespace

std::variant<PlannedAsset, PhotoLibraryError> planAsset(const AssetCreationRequest& request) {
    const auto& resources = request.resources();
    if (resources.empty())
        return error(PhotoLibraryError::Code::invalidRequest, "The asset has no files.");
    // Compares every pair, so two resources of one kind are refused even when the rest would be
    // valid.
    for (std::size_t i = 0; i < resources.size(); ++i)
        for (std::size_t j = i + 1; j < resources.size(); ++j)
            if (resources[i].type == resources[j].type)
                return error(PhotoLibraryError::Code::invalidRequest,
                             "The asset has two files of the same kind.");

    const AssetResource* photo = find(request, AssetResourceType::photo);
    const AssetResource* video = find(request, AssetResourceType::video);
    const AssetResource* paired = find(request, AssetResourceType::pairedVideo);
    // Allowed sets are a video alone, a photo alone, or a photo with its paired video; a paired
    // video without a photo, or a video with anything else, is refused.
    if ((paired && !photo) || (video && (photo || paired)))
        return error(PhotoLibraryError::Code::invalidRequest,
                     "The asset's files do not make a video, a photo or a live photo.");

    PlannedAsset plan;
    if (video) {
        auto movie = checkMovie(*video);
        if (auto* failure = std::get_if<PhotoLibraryError>(&movie))
            return *failure;
        // The asset is named after the source file's stem, e.g. IMG_1.MOV gives IMG_1, and a video
        // is always placed as .mov.
        plan.baseName = video->fileURL.stem().string();
        plan.files.push_back({video->fileURL, ".mov"});
        return plan;
    }

    auto still = checkPhoto(*photo);
    if (auto* failure = std::get_if<PhotoLibraryError>(&still))
        return *failure;
    plan.baseName = photo->fileURL.stem().string();
    plan.files.push_back({photo->fileURL, std::get<CheckedPhoto>(still).extension});
    if (!paired)
        return plan;

    auto movie = checkMovie(*paired);
    if (auto* failure = std::get_if<PhotoLibraryError>(&movie))
        return *failure;
    const media::MovieInfo& info = std::get<media::MovieInfo>(movie);
    const auto movieIdentifier = info.metadata.find(kContentIdentifierKey);
    const media::MovieTrackInfo* timed = info.firstTrack("meta");
    const bool hasStillImageTime =
        timed && std::ranges::find(timed->metadataKeys, kStillImageTimeKey) != timed->metadataKeys.end();
    // Both marks are needed: the identifier key at movie level and the still-image-time key in the
    // timed-metadata track.
    if (movieIdentifier == info.metadata.end() || !hasStillImageTime)
        return error(PhotoLibraryError::Code::invalidResource,
                     "The movie " + quoted(paired->fileURL) + " is not the movie of a live photo.");
    // A missing link on the photo side (no EXIF, no Apple maker note, or no identifier in it) is
    // reported as an identifier mismatch too.
    const auto exif = graphics::readExif(std::get<CheckedPhoto>(still).bytes);
    const auto note = exif ? exif->makerApple() : std::nullopt;
    const auto stillIdentifier = note ? note->contentIdentifier() : std::nullopt;
    if (!stillIdentifier || *stillIdentifier != movieIdentifier->second)
        return error(PhotoLibraryError::Code::identifierMismatch,
                     "The photo and the movie of the live photo do not belong together.");
    // The paired movie follows the still in the plan and shares its base name.
    plan.files.push_back({paired->fileURL, ".mov"});
    return plan;
}

} // namespace quorbel::photos
