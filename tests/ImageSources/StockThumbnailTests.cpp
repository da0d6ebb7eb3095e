#include "ImageSourcesTestSupport.h"

#include "ImageSources/StockThumbnail.h"
#include "platform/graphics/DecodeSizeObserver.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <atomic>

using namespace quorbel;

namespace {

using image_sources_testing::NetworkedTest;

class StockThumbnailTests : public NetworkedTest {
protected:
    void TearDown() override {
        graphics::setDecodeSizeObserver(nullptr);
        NetworkedTest::TearDown();
    }
};

// A server may send a picture far larger than the cell it fills. Its preview must cost the cell's pixels
// while it is decoded too, not only once it is kept: reduced while decoding, never decoded whole first.
TEST_F(StockThumbnailTests, APreviewIsDecodedForItsCellNotWholeAndThenShrunk) {
    constexpr int width = 2400, height = 1800, cell = 100;
    const auto photo = graphics::Image::filled(width, height, {40, 90, 200, 255});
    struct Case {
        const char* path;
        std::vector<std::uint8_t> bytes;
        const char* type;
    };
    const Case cases[] = {
        {"/preview.jpg", *graphics::encodeJPEG(*photo, 0.5), "image/jpeg"},
        {"/preview.png", *graphics::encodePNG(*photo), "image/png"},
    };
    for (const auto& c : cases) {
        server_.serveBytes(c.path, c.bytes, c.type);
        std::atomic<std::int64_t> largestDecode = 0;
        graphics::setDecodeSizeObserver([&](int w, int h) {
            std::int64_t seen = largestDecode;
            while (std::int64_t{w} * h > seen &&
                   !largestDecode.compare_exchange_weak(seen, std::int64_t{w} * h)) {
            }
        });
        auto picture = std::make_shared<ui::ImageView>();
        showStockThumbnail(picture, server_.url(c.path), {cell, cell});
        ASSERT_TRUE(runUntil([&] { return picture->image() != nullptr; })) << c.path;
        graphics::setDecodeSizeObserver(nullptr);
        const auto kept = picture->image();
        EXPECT_GE(std::min(kept->width(), kept->height()), cell) << c.path << ": the preview covers its cell";
        // A hundred-pixel cell needs at most a quarter of each side of this picture.
        EXPECT_GT(largestDecode.load(), 0) << c.path;
        EXPECT_LE(largestDecode.load(), std::int64_t{width / 4} * (height / 4))
            << c.path << ": decoded " << largestDecode.load() << " pixels for a " << cell << "-pixel cell";
    }
}

} // namespace
