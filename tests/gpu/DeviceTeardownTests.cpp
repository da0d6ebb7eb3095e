// A device's shared state goes with the device and the last resource made from it, whatever the device
// did last.
#include "platform/gpu/GPU.h"
#include "platform/gpu/vulkan/DeviceContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorbel::gpu::testing {
namespace {

TEST(DeviceTeardown, TheContextIsDestroyedWithTheDeviceAndItsLastResource) {
    // Four bytes, enough for the 1 by 1 upload and the buffer below.
    const std::uint32_t pixel = 0xff00ff00u;
    const struct {
        const char* name;
        // Returns what the caller keeps past the device (nothing, or a texture).
        std::function<std::shared_ptr<Texture>(Device&)> lastAction;
    } cases[] = {
        {"made a texture",
         [](Device& device) {
             device.makeTexture(TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 4, 4, false));
             // The texture made here is dropped at once, so nothing outlives the device.
             return std::shared_ptr<Texture>();
         }},
        {"uploaded bytes",
         [&](Device& device) {
             auto texture = device.makeTexture(
                 TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 1, 1, false));
             texture->replace(Region::make2D(0, 0, 1, 1), 0, &pixel, 4);
             return std::shared_ptr<Texture>();
         }},
        {"made a buffer",
         [&](Device& device) {
             device.makeBuffer(&pixel, sizeof pixel);
             return std::shared_ptr<Texture>();
         }},
        {"made a texture kept past the device",
         [](Device& device) {
             return device.makeTexture(
                 TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 4, 4, false));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOptions options;
        options.validation = true;
        auto device = Device::make(options);
        ASSERT_TRUE(device);
        // A weak pointer observes the context without keeping it alive; weak_from_this needs the
        // context to be owned by a shared_ptr already.
        std::weak_ptr<DeviceContext> context = device->context().weak_from_this();
        auto kept = c.lastAction(*device);
        device.reset();
        // With nothing kept, dropping the device must free the context; a kept texture must hold
        // it alive.
        EXPECT_EQ(context.expired(), kept == nullptr);
        kept.reset();
        // Releasing the last resource then frees it in every case.
        EXPECT_TRUE(context.expired());
    }
}

} // namespace
} // namespace quorbel::gpu::testing
