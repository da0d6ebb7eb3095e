#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Editor/Layers/LayerMemoryGuard.h"
#include "Editor/Layers/LayerSourceURLs.h"
#include "Editor/Layers/LayersExtendedMenuPresentation.h"
#include "Editor/Layers/LayersMenuViewController.h"

namespace {

TEST(LayersStripHeightTest, ColumnGrowsFiftyNinePerLayerUntilTheRoomRunsOut) {
    struct Case {
        int layers;
        double available;
        double height;
    };
    const Case cases[] = {
        {0, 500, 0},
        {1, 500, 50},
        {3, 500, 168},
        {20, 500, 500},
        {9, 500, 500},
        {8, 500, 463},
        // The canvas host not laid out yet: the room is negative, the height stays 0.
        {3, -92, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LayersMenuViewController::collectionHeight(c.layers, c.available), c.height)
            << c.layers << " layers, " << c.available << " available";
}

TEST(LayersDropOrderTest, DropsTakeAnOrderBetweenTheirNewNeighbours) {
    struct Case {
        std::vector<double> orders; // top-most first
        int source;
        int destination;
        double order;
    };
    const Case cases[] = {
        {{5, 3, 1}, 2, 0, 6},      // to the top: one above the top-most
        {{5, 3, 1}, 0, 2, 0.5},    // to the bottom: half the bottom-most
        {{5, 3, 1}, 2, 1, 4},      // up: mean with the one above
        {{5, 3, 2, 1}, 0, 1, 2.5}, // down: mean with the one below
        {{5, 3, 2, 1}, 1, 1, 2.5}, // its own place: mean with the one below, sequence kept
        {{5, 3, 1}, 0, 3, 0.5},    // below the last cell: the bottom rule, never past the list
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LayersMenuViewController::dropOrder(c.orders, c.source, c.destination), c.order)
            << c.source << " -> " << c.destination;
}

TEST(LayerMemoryGuardTest, SafeFigureLessFootprintMustLeaveOneHundredFortyMiB) {
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        float stored;
        std::optional<std::uint64_t> used;
        bool ignore;
        float safe;
        bool passes;
    };
    const Case cases[] = {
        {0, 1500 * MiB, false, 1700, true},
        {0, 1600 * MiB, false, 1700, false},
        {1000, 710 * MiB, false, 850, true},
        {1000, 720 * MiB, false, 850, false},
        {1000, 720 * MiB + MiB - 1, false, 850, false}, // whole MiB: the part MiB is dropped
        {0, 1600 * MiB, true, 1700, true},
        {0, std::nullopt, false, 1700, true},
    };
    for (const auto& c : cases) {
        auto check = LayerMemoryCheck::evaluate(c.stored, c.used, c.ignore);
        EXPECT_EQ(check.safe, c.safe);
        EXPECT_EQ(check.passes, c.passes)
            << c.stored << " stored, " << (c.used ? *c.used / MiB : 0) << " used";
    }
}

TEST(LayerMemoryGuardTest, FiguresPrintLikeSinglePrecisionNumbers) {
    EXPECT_EQ(floatDescription(1700), "1700.0");
    EXPECT_EQ(floatDescription(1000 * 0.85f), "850.0");
    EXPECT_EQ(floatDescription(0), "0.0");
    EXPECT_EQ(floatDescription(12.5f), "12.5");
}

TEST(LayerSourceURLTest, OnlyHttpAddressesWithAHostAreDownloaded) {
    EXPECT_EQ(validImageURL("https://cdn.example.com/a.jpg"), "https://cdn.example.com/a.jpg");
    EXPECT_EQ(validImageURL("http://x/y"), "http://x/y");
    for (const char* bad : {"", "cdn.example.com/a.jpg", "https://", "https:///a", "file:///etc/passwd",
                            "https://x/a b.jpg", "https://x/a\nb"})
        EXPECT_EQ(validImageURL(bad), std::nullopt) << bad;
}

TEST(LayerSourceURLTest, ProfileNamesArePercentEncodedSoTheyStayOnePathSegment) {
    EXPECT_EQ(stockPhotoProfileURL("https://photos.example", "jane_doe-1.2~"),
              "https://photos.example/@jane_doe-1.2~");
    EXPECT_EQ(stockPhotoProfileURL("https://photos.example/", "a b/../c?d&e"),
              "https://photos.example/@a%20b%2F..%2Fc%3Fd%26e");
    EXPECT_EQ(stockPhotoProfileURL("https://photos.example", "é"), "https://photos.example/@%C3%A9");
    EXPECT_EQ(stockPhotoProfileURL("https://photos.example", ""), std::nullopt);
    EXPECT_EQ(stockPhotoProfileURL("not a root", "jane"), std::nullopt);
}

TEST(LayerPopupFrameTest, PopupStandsLeftOfTheSourceAndIsMovedInsideTheArea) {
    using quorbel::ui::Rect;
    const auto frame = &LayersExtendedMenuPresentationController::popupFrame;
    const Rect phone{0, 0, 375, 667};
    // Room on the left: the rule as it stands.
    EXPECT_EQ(frame({300, 400}, {260, 70}, phone), Rect(37, 375, 260, 70));
    // Too close to the left or top edge: moved in to 8 points from it, the size kept.
    EXPECT_EQ(frame({100, 50}, {230, 70}, phone), Rect(8, 25, 230, 70));
    EXPECT_EQ(frame({200, 10}, {260, 70}, {0, 0, 320, 667}), Rect(8, 8, 260, 70));
    // Past the bottom of an area that does not start at the origin.
    EXPECT_EQ(frame({300, 660}, {260, 70}, {0, 20, 375, 647}), Rect(37, 589, 260, 70));
    // An area narrower than the pop-up: as wide as the area allows.
    EXPECT_EQ(frame({100, 400}, {260, 70}, {0, 0, 200, 667}), Rect(8, 375, 184, 70));
    // Areas too small for the margins on both sides: the pop-up shrinks to nothing at the area's middle,
    // never reaching out of it.
    EXPECT_EQ(frame({100, 400}, {260, 70}, {50, 0, 10, 667}), Rect(55, 375, 0, 70));
    EXPECT_EQ(frame({100, 400}, {260, 70}, {50, 0, 4, 667}), Rect(52, 375, 0, 70));
    EXPECT_EQ(frame({100, 400}, {260, 70}, {0, 300, 375, 0}), Rect(8, 300, 260, 0));
    EXPECT_EQ(frame({100, 400}, {260, 70}, {50, 300, 12, 6}), Rect(56, 303, 0, 0));
}

} // namespace
