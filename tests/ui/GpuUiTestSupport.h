#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/MetalView.h"

namespace quorbel::ui::testing {

// Writes a snapshot as a PNG into the test output folder for a person to open.
inline void savePNG(const graphics::Image& image, const std::string& name) {
    const char* dir = std::getenv("QUORBEL_TEST_OUTPUT");
    std::filesystem::path out = dir ? dir : QUORBEL_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    auto bytes = graphics::encodePNG(image);
    ASSERT_TRUE(bytes);
    std::ofstream(out / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// Pixels of two images that differ by more than `tolerance` in some channel, leaving out those inside
// `ignored` (pixel rectangles); every pixel when the sizes differ.
inline std::size_t differingPixels(const graphics::Image& a, const graphics::Image& b, int tolerance = 8,
                                   const std::vector<Rect>& ignored = {}) {
    if (a.width() != b.width() || a.height() != b.height())
        return std::max<std::size_t>(1, std::size_t(a.width()) * std::size_t(a.height()));
    std::size_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            Point centre{x + 0.5, y + 0.5};
            if (std::any_of(ignored.begin(), ignored.end(),
                            [&](const Rect& r) { return r.contains(centre); }))
                continue;
            auto pa = a.pixel(x, y), pb = b.pixel(x, y);
            if (std::abs(pa.r - pb.r) > tolerance || std::abs(pa.g - pb.g) > tolerance ||
                std::abs(pa.b - pb.b) > tolerance || std::abs(pa.a - pb.a) > tolerance)
                ++count;
        }
    }
    return count;
}

// Where the visible views that draw themselves (a playing canvas) are, in window pixels.
inline void collectSelfDrawingAreas(const View& view, double scale, std::vector<Rect>& areas) {
    if (view.isHidden())
        return;
    if (dynamic_cast<const MetalView*>(&view)) {
        Rect r = view.convert(view.bounds(), nullptr);
        areas.push_back(
            {r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale});
    }
    for (const auto& child : view.subviews())
        collectSelfDrawingAreas(*child, scale, areas);
}

// Expects the frame the window shows to be the one it would draw now, not one left over from before the
// last change. Views that draw themselves may move between the two frames and are left out. Both frames
// are saved under `name` when they disagree.
inline void expectPresentedFrameIsCurrent(Window& window, const std::string& name) {
    auto shown = window.presentedFrame();
    ASSERT_TRUE(shown) << name << ": the window has presented nothing";
    window.setNeedsRedraw();
    auto fresh = window.snapshot();
    ASSERT_TRUE(fresh);
    std::vector<Rect> selfDrawing;
    collectSelfDrawingAreas(window, window.scale(), selfDrawing);
    std::size_t differing = differingPixels(*shown, *fresh, 8, selfDrawing);
    EXPECT_EQ(differing, 0u) << name << ": the window shows a stale frame";
    if (differing > 0) {
        savePNG(*shown, name + "-presented.png");
        savePNG(*fresh, name + "-current.png");
    }
}

// A UiTest on the system GPU device with validation on; skipped where there is no device, and failed by any
// validation message the test caused. Subclasses return from their SetUp when IsSkipped().
class GpuUiTest : public UiTest {
protected:
    void SetUp() override {
        setenv("QUORBEL_GPU_VALIDATION", "1", 0);
        UiTest::SetUp();
        device_ = gpu::Device::systemDefault();
        if (!device_)
            GTEST_SKIP() << "no Vulkan device";
        validationMessagesAtStart_ = device_->validationMessageCount();
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->validationMessageCount(), validationMessagesAtStart_)
                << "the Vulkan validation layers reported problems";
        }
        UiTest::TearDown();
    }
    // A white view filling the window, under what the test draws: ink then stands out from paper.
    std::shared_ptr<View> addWhiteRoot() {
        auto root = std::make_shared<View>(window_->bounds());
        root->setBackgroundColor(Color::white());
        window_->addSubview(root);
        return root;
    }
    std::shared_ptr<gpu::Device> device_;

private:
    std::uint64_t validationMessagesAtStart_ = 0;
};

} // namespace quorbel::ui::testing
