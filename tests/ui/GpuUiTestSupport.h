#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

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

// Pixels of two images that differ by more than `tolerance` in some channel; every pixel when the sizes
// differ.
inline std::size_t differingPixels(const graphics::Image& a, const graphics::Image& b, int tolerance = 8) {
    if (a.width() != b.width() || a.height() != b.height())
        return std::max<std::size_t>(1, std::size_t(a.width()) * std::size_t(a.height()));
    auto pa = a.pixels(), pb = b.pixels();
    std::size_t count = 0;
    for (std::size_t i = 0; i < pa.size(); i += 4) {
        for (std::size_t c = 0; c < 4; ++c) {
            if (std::abs(int(pa[i + c]) - int(pb[i + c])) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Expects the frame the window shows to be the one it would draw now, not one left over from before the
// last change. Content that moves on its own (a playing canvas) may leave `allowedFraction` of the pixels
// apart. Both frames are saved under `name` when they disagree.
inline void expectPresentedFrameIsCurrent(Window& window, const std::string& name,
                                          double allowedFraction = 0) {
    auto shown = window.presentedFrame();
    ASSERT_TRUE(shown) << name << ": the window has presented nothing";
    window.setNeedsRedraw();
    auto fresh = window.snapshot();
    ASSERT_TRUE(fresh);
    std::size_t differing = differingPixels(*shown, *fresh);
    std::size_t allowed = static_cast<std::size_t>(allowedFraction * shown->width() * shown->height());
    EXPECT_LE(differing, allowed) << name << ": the window shows a stale frame";
    if (differing > allowed) {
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
    std::shared_ptr<gpu::Device> device_;

private:
    std::uint64_t validationMessagesAtStart_ = 0;
};

} // namespace quorbel::ui::testing
