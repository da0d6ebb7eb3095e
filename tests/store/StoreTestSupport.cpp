/*
 * Helpers shared by the store tests: a temporary directory removed on destruction, an object model
 * of three related entities whose version 2 adds one required attribute, a container opened over a
 * given database file, seeded test images with a pixel comparison, and raw access to a database
 * file that goes around the container. Tests typically create a TempDir, open a container on a
 * file inside it with openContainer, and then check the file through rawQuery or fileBytes, often
 * after the container is gone.
 */
#include "StoreTestSupport.h"

#include "platform/store/SQLite.h"
#include "platform/store/ValueCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace quorbel::store;

namespace storetest {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the pattern has
    // to be a writable buffer ending in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a directory that cannot be
    // removed is left behind without notice.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::shared_ptr<const ManagedObjectModel> testModel(int version) {
    // Attributes have no default value (monostate) and are optional unless the caller passes
    // otherwise; only the required ones pass false.
    auto attribute = [](const char* name, AttributeType type, Value value = std::monostate{},
                        bool optional = true) {
        AttributeDescription a;
        a.name = name;
        a.type = type;
        a.defaultValue = std::move(value);
        a.isOptional = optional;
        return a;
    };
    // The two transformable attributes get codecs for images and affine transforms; cover also
    // names a value transformer.
    auto cover = attribute("cover", AttributeType::transformable);
    cover.codec = ImageValueCodec::shared();
    cover.valueTransformerName = "TestImageTransformer";
    auto placement = attribute("placement", AttributeType::transformable);
    placement.codec = AffineTransformValueCodec::shared();

    // Each relationship names its inverse on the other entity: Album.photos with Photo.album and
    // Album.note with Note.album. Deleting an album cascades to its photos and note, while
    // deleting either of those only nullifies the link.
    auto album = std::make_shared<EntityDescription>(
        "Album", "Album", nullptr,
        std::vector<AttributeDescription>{
            attribute("title", AttributeType::string),
            attribute("count", AttributeType::integer16, std::int64_t{7}, false),
            attribute("ratio", AttributeType::floatType, 0.25, false),
            attribute("created", AttributeType::date), attribute("uuid", AttributeType::uuid), cover,
            placement},
        std::vector<RelationshipDescription>{{"photos", "Photo", "album", true, true, DeleteRule::cascade},
                                             {"note", "Note", "album", false, true, DeleteRule::cascade}});
    std::vector<AttributeDescription> photoAttributes{
        attribute("position", AttributeType::doubleType, 0.0, false),
        attribute("caption", AttributeType::string)};
    // Version 2 adds a required integer with default 3, the value upgrade tests expect to read
    // back from rows written at version 1.
    if (version >= 2) {
        photoAttributes.push_back(attribute("rating", AttributeType::integer32, std::int64_t{3}, false));
    }
    auto photo = std::make_shared<EntityDescription>(
        "Photo", "Photo", nullptr, photoAttributes,
        std::vector<RelationshipDescription>{{"album", "Album", "photos", false, true, DeleteRule::nullify}});
    auto note = std::make_shared<EntityDescription>(
        "Note", "Note", nullptr, std::vector<AttributeDescription>{attribute("text", AttributeType::string)},
        std::vector<RelationshipDescription>{{"album", "Album", "note", false, true, DeleteRule::nullify}});
    return std::make_shared<const ManagedObjectModel>(
        version, std::vector<std::shared_ptr<const EntityDescription>>{album, photo, note});
}

std::shared_ptr<PersistentContainer> openContainer(const std::filesystem::path& file, int version) {
    auto container = std::make_shared<PersistentContainer>("Test", testModel(version));
    // The file has to be set on the first store description before loading, since loading opens
    // the store at that URL.
    container->persistentStoreDescriptions().front().url = file;
    container->loadPersistentStores(
        [](const PersistentStoreDescription&, const std::optional<StoreError>& error) {
            // EXPECT rather than ASSERT: a load error is recorded as a failure, but the container
            // is still returned, so callers check isLoaded themselves.
            EXPECT_FALSE(error) << (error ? error->description() : "");
        });
    return container;
}

std::shared_ptr<const quorbel::graphics::Image> patternImage(int width, int height, int seed) {
    // Four bytes per pixel, so an 8x6 image needs 192 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // An xorshift step, so the same seed always yields the same pixels; the first two channels
        // take the low two bytes of the state.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixels[i] = static_cast<std::uint8_t>(state);
        pixels[i + 1] = static_cast<std::uint8_t>(state >> 8);
        // The third channel follows the pixel index modulo 251 whatever the seed, and alpha is
        // always 255, so the image is opaque.
        pixels[i + 2] = static_cast<std::uint8_t>((i / 4) % 251);
        pixels[i + 3] = 255;
    }
    return quorbel::graphics::Image::adopt(width, height, std::move(pixels));
}

bool samePixels(const quorbel::graphics::Image& a, const quorbel::graphics::Image& b) {
    // The && short-circuits, so pixel buffers are compared only once both dimensions match.
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

std::string rawQuery(const std::filesystem::path& file, const std::string& sql) {
    sqlite::Status status;
    // A separate connection, so it sees only what has been written to the file, not unsaved
    // container state.
    auto db = sqlite::Database::open(file.string(), sqlite::Database::Mode::ReadWrite, &status);
    if (!db) {
        return "open failed: " + status.message;
    }
    auto statement = db->prepare(sql, &status);
    if (!statement) {
        return "prepare failed: " + status.message;
    }
    // step() returns false both when there is no row and on error; the status tells them apart. A
    // statement with no result rows, such as UPDATE, yields an empty string, which tests compare
    // against.
    if (!statement->step()) {
        return statement->status().ok() ? "" : "step failed: " + statement->status().message;
    }
    // Only the first column of the first row is read; any further rows are ignored.
    return statement->columnText(0);
}

std::string fileBytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes untranslated, so the result matches the file's raw contents.
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace storetest
