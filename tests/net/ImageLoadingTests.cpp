/*
 * Covers image decoding limits and header sizes, reduction to a cover size, the byte-limited
 * memory cache, and the remote image loader. The decoding tests feed encoded bytes straight to
 * decodeImage and declaredImageSize. The cache test fills MemoryImageCache past its byte budget.
 * The loader tests run against NetTest's local server and use runUntil and settle to let callbacks
 * arrive. They check which picture reaches a target, when the caches answer without the network,
 * and that failures deliver nothing.
 */
#include "NetTestSupport.h"

#include "platform/foundation/Paths.h"
#include "platform/net/ImageDecoding.h"
#include "platform/net/MemoryImageCache.h"
#include "platform/net/RemoteImageLoader.h"

namespace quorbel::net {
namespace {

using testing::NetTest;
using testing::pngBytes;
using testing::pngHeaderOnly;

TEST(ImageDecodingTests, HostileSizesGiveNoImageBeforeAnyPixelIsReserved) {
    EXPECT_TRUE(decodeImage(pngBytes(4, 3)));
    // The size comes from the header alone, so a 60000x60000 declaration is known without any
    // pixel data.
    auto declared = declaredImageSize(pngHeaderOnly(60000, 60000));
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->width, 60000);
    // The default limits refuse this size; the header-only bytes would hold no pixels to decode
    // anyway.
    EXPECT_FALSE(decodeImage(pngHeaderOnly(60000, 60000)));
    ImageLimits small;
    // A 4x3 image has 12 pixels, one more than the limit of 11.
    small.maximumPixels = 11;
    EXPECT_FALSE(decodeImage(pngBytes(4, 3), small));
    small = {};
    // Ten bytes is too small for this image whether counted encoded or decoded (4·3·4 = 48).
    small.maximumBytes = 10;
    EXPECT_FALSE(decodeImage(pngBytes(4, 3), small));
    const std::string html = "<html>404</html>";
    // Text, such as an error page served in place of an image, gives no image.
    EXPECT_FALSE(decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size())));
}

TEST(ImageDecodingTests, JpegHeaderSizeIsFoundPastOtherSegments) {
    auto image =
        graphics::Image::filled(33, 17, {0, 255, 0, 255})->withOrientation(graphics::ImageOrientation::right);
    auto jpeg = *graphics::encodeJPEG(*image, 0.8); // carries an EXIF segment before the frame header
    auto declared = declaredImageSize(jpeg);
    ASSERT_TRUE(declared);
    // The declared size is the stored 33x17, not swapped for the right orientation; decoding keeps
    // the orientation as a property of the image.
    EXPECT_EQ(declared->width, 33);
    EXPECT_EQ(declared->height, 17);
    auto decoded = decodeImage(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->orientation(), graphics::ImageOrientation::right);
}

TEST(ImageDecodingTests, PicturesForACoverSizeAreKeptJustLargeEnoughToCoverIt) {
    // Left half red, right half blue, so a reduction that mixes the wrong pixels shows.
    std::vector<std::uint8_t> pixels(4 * 2000 * 1000);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // The pixel index modulo 2000 is the column, and columns below 1000 form the left half.
        const bool left = (i / 4) % 2000 < 1000;
        // Bytes are in R, G, B, A order, as the colour checks at the end show: the left half gets
        // R = 255, the right half B = 255, both opaque.
        pixels[i] = left ? 255 : 0;
        pixels[i + 2] = left ? 0 : 255;
        pixels[i + 3] = 255;
    }
    auto halves = graphics::Image::adopt(2000, 1000, std::move(pixels));
    auto turned = graphics::Image::filled(1600, 1200, {0, 200, 0, 255})
                      ->withOrientation(graphics::ImageOrientation::right);
    // Worked sizes: 2000x1000 covering 150x150 scales by max(0.075, 0.15) = 0.15, giving 300x150.
    // The turned 1600x1200 shows as 1200x1600; covering 120x300 scales by max(0.1, 0.1875), giving
    // 225x300. Smaller pictures are never enlarged.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        PixelSize cover;
        PixelSize shown; // the decoded picture's size, orientation applied
    } cases[] = {
        {"png", *graphics::encodePNG(*halves), {150, 150}, {300, 150}},
        {"jpeg", *graphics::encodeJPEG(*halves, 0.9), {150, 150}, {300, 150}},
        {"turned jpeg", *graphics::encodeJPEG(*turned, 0.9), {120, 300}, {225, 300}},
        {"small png stays", pngBytes(40, 20), {150, 150}, {40, 20}},
        {"no cover", pngBytes(400, 200), {}, {400, 200}},
    };
    for (const auto& c : cases) {
        // Empty limits use the defaults, and the third argument is the cover size.
        auto image = decodeImage(c.bytes, {}, c.cover);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ((PixelSize{static_cast<int>(image->size().width), static_cast<int>(image->size().height)}),
                  c.shown)
            << c.what;
    }
    // On row 75 of the 300x150 result, x = 70 lies in the red half and x = 230 in the blue half,
    // so a reduction that mixed the wrong pixels would show.
    auto reduced = decodeImage(*graphics::encodePNG(*halves), {}, {150, 150});
    for (const auto& [x, colour] :
         {std::pair{70, graphics::Rgba8{255, 0, 0, 255}}, std::pair{230, graphics::Rgba8{0, 0, 255, 255}}})
        EXPECT_EQ(reduced->pixel(x, 75), colour) << x;
}

TEST(MemoryImageCacheTests, DropsTheLeastRecentlyUsedOncePastItsBytes) {
    // The budget is 1200 bytes, and each 10x10 image at 4 bytes per pixel takes 400.
    MemoryImageCache cache(3 * 100 * 4); // three 10x10 images
    auto image = [] { return graphics::Image::filled(10, 10, {1, 2, 3, 255}); };
    cache.insert("a", image());
    cache.insert("b", image());
    cache.insert("c", image());
    ASSERT_TRUE(cache.image("a")); // a is now the most recent
    // Adding d would exceed 1200 bytes, so b, now the least recently used, is dropped.
    cache.insert("d", image());
    EXPECT_TRUE(cache.image("a"));
    EXPECT_FALSE(cache.image("b"));
    EXPECT_TRUE(cache.image("c"));
    EXPECT_EQ(cache.totalBytes(), 3u * 400u);
    // At 40000 bytes this image is larger than the whole budget, so it is not kept and evicts
    // nothing.
    cache.insert("huge", graphics::Image::filled(100, 100, {}));
    EXPECT_FALSE(cache.image("huge"));
    EXPECT_TRUE(cache.image("d"));
}

class RemoteImageLoaderTests : public NetTest {
protected:
    // The disk cache lives under the test's home_ folder.
    std::shared_ptr<RemoteImageLoader> makeLoader() {
        RemoteImageLoader::Options options;
        options.diskFolder = home_ / "remote";
        return RemoteImageLoader::make(options);
    }
};

TEST_F(RemoteImageLoaderTests, AReboundTargetOnlyEverGetsItsLatestPicture) {
    // Red is delayed by 300 ms, so the later blue request finishes first.
    server_.get("/slow-red.png", [this](const auto&, auto& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto bytes = pngBytes(2, 2, {255, 0, 0, 255});
        response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(), "image/png");
    });
    server_.serveBytes("/blue.png", pngBytes(3, 3, {0, 0, 255, 255}), "image/png");
    auto loader = makeLoader();
    // The target only serves as an identity: a new load for the same target replaces the previous
    // binding.
    auto cell = std::make_shared<int>(0);
    std::vector<graphics::Rgba8> shown;
    auto show = [&](auto image) { shown.push_back(image->pixel(0, 0)); };
    loader->load(cell, URL::make(server_.url("/slow-red.png")), show);
    loader->load(cell, URL::make(server_.url("/blue.png")), show);
    ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
    // Waiting until red reaches the memory cache proves the late load really finished, so the
    // single delivery below shows it was held back.
    ASSERT_TRUE(
        runUntil([&] { return loader->memoryCache().image(server_.url("/slow-red.png")) != nullptr; }));
    settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (graphics::Rgba8{0, 0, 255, 255}));

    // Clearing the binding (no address) keeps a late picture away too.
    auto other = std::make_shared<int>(1);
    bool delivered = false;
    // Emptying both caches sends red over the slow network again.
    loader->memoryCache().removeAll();
    loader->diskCache().removeAll();
    loader->load(other, URL::make(server_.url("/slow-red.png")), [&](auto) { delivered = true; });
    // Binding to no address drops the pending red delivery; 0.6 s is twice the server's delay.
    loader->load(other, std::nullopt, [&](auto) { delivered = true; });
    settle(0.6);
    EXPECT_FALSE(delivered);
}

TEST_F(RemoteImageLoaderTests, MemoryHitsAreImmediateAndTheDiskCacheServesWithoutTheNetwork) {
    server_.serveBytes("/a.png", pngBytes(5, 4), "image/png");
    auto loader = makeLoader();
    auto target = std::make_shared<int>(0);
    std::shared_ptr<const graphics::Image> got;
    loader->load(target, URL::make(server_.url("/a.png")), [&](auto image) { got = image; });
    ASSERT_TRUE(runUntil([&] { return got != nullptr; }));
    EXPECT_EQ(server_.requestCount("/a.png"), 1);

    got = nullptr;
    loader->load(target, URL::make(server_.url("/a.png")), [&](auto image) { got = image; });
    // A memory hit sets got before load returns, without running the loop.
    EXPECT_TRUE(got) << "a memory hit is delivered during the call";

    const auto file = loader->diskCache().fileFor(server_.url("/a.png"));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.filename().string().find("a.png"), std::string::npos) << "files are named by hash";
    loader->memoryCache().removeAll();
    got = nullptr;
    // With memory cleared, the disk copy answers, so the server still counts a single request.
    loader->load(target, URL::make(server_.url("/a.png")), [&](auto image) { got = image; });
    ASSERT_TRUE(runUntil([&] { return got != nullptr; }));
    EXPECT_EQ(server_.requestCount("/a.png"), 1);
}

TEST_F(RemoteImageLoaderTests, FailuresAndForeignSchemesDeliverNothing) {
    server_.serveText("/404.png", "<html>missing</html>", "text/html", 404);
    server_.serveBytes("/huge.png", pngHeaderOnly(60000, 60000), "image/png");
    auto loader = makeLoader();
    auto target = std::make_shared<int>(0);
    int deliveries = 0;
    // A 404 HTML page, a header declaring an oversized picture, and a file URL; none of them may
    // reach the callback.
    for (const std::string& url :
         {server_.url("/404.png"), server_.url("/huge.png"), std::string("file:///etc/hosts")})
        loader->load(target, URL::make(url), [&](auto) { ++deliveries; });
    settle(0.5);
    EXPECT_EQ(deliveries, 0);
    // A failed response leaves no file in the disk cache.
    EXPECT_FALSE(std::filesystem::exists(loader->diskCache().fileFor(server_.url("/404.png"))));
}

} // namespace
} // namespace quorbel::net
