#pragma once

#include <gtest/gtest.h>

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
