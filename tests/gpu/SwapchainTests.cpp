/*
 * Opens a real window with SDL and builds a validating Device with the instance extensions SDL
 * reports. It wraps the window's Vulkan surface in a SwapchainSurface and presents six cleared
 * frames through a MetalLayer whose drawables are smaller than the swapchain, resizing the
 * swapchain midway. The last frame's texture must still read back its clear colour, and validation
 * must have reported nothing. The swapchain and layer are released before the window they present
 * to, and SDL is shut down last.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <cstdlib>

#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

// Frames presented to an SDL window's swapchain: the path the window layer uses.
TEST(SwapchainTest, DrawablesPresentToAWindowAndStayReadable) {
    // Without an X11 or Wayland display variable no window can open, so the test is skipped rather
    // than failed.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("gpu test", 0, 0, 64, 48, SDL_WINDOW_VULKAN);
    ASSERT_TRUE(window) << SDL_GetError();
    unsigned count = 0;
    // SDL's two-call pattern: the first call fills only the count, the second fills the names.
    SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, names.data());

    DeviceOptions options;
    options.validation = true;
    options.instanceExtensions.assign(names.begin(), names.end());
    auto device = Device::make(options);
    ASSERT_TRUE(device);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_TRUE(SDL_Vulkan_CreateSurface(window, device->vkInstance(), &surface)) << SDL_GetError();
    auto swapchain = SwapchainSurface::make(device, surface, 64, 48);
    ASSERT_TRUE(swapchain);

    auto layer = MetalLayer::make(device);
    // 32x24 drawables against a 64x48 swapchain, so presenting has to cope with differing sizes.
    layer->drawableSize = Size{32, 24, 1};
    layer->presentationSurface = swapchain;
    auto queue = device->makeCommandQueue();
    std::shared_ptr<Texture> last;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3)
            swapchain->resize(80, 60);
        auto drawable = layer->nextDrawable();
        ASSERT_TRUE(drawable);
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = drawable->texture();
        pass.colorAttachments[0].loadAction = LoadAction::clear;
        pass.colorAttachments[0].storeAction = StoreAction::store;
        // Green steps by frame / 5.0, so frame 5 clears to {0, 1, 1, 1}, which reads back as BGRA
        // {255, 255, 0, 255}.
        pass.colorAttachments[0].clearColor = {0, frame / 5.0, 1, 1};
        auto commands = queue->makeCommandBuffer();
        commands->makeRenderCommandEncoder(pass)->endEncoding();
        commands->present(drawable);
        commands->commit();
        // Only the last frame is waited on; the earlier frames may still be in flight across the
        // resize.
        if (frame == 5)
            commands->waitUntilCompleted();
        last = drawable->texture();
    }
    BGRA pixel{};
    last->getBytes(&pixel, 4, Region::make2D(0, 0, 1, 1), 0);
    EXPECT_TRUE(near(pixel, {255, 255, 0, 255}));
    EXPECT_EQ(device->validationMessageCount(), 0u);

    swapchain.reset();
    layer.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
} // namespace quorbel::gpu::testing
