#pragma once

// Helpers of the editor canvas's GPU tests: layer nodes from plain pictures, and a projects store for the
// layer settings.

#include "Editor/Canvas/RenderDisplaceImage.h"
#include "GpuTestSupport.h"
#include "ModelTestSupport.h"
#include "QVMetalCanvas/KRImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace canvastest {

// A node of `width` x `height` pixels of one colour (RGBA).
inline std::shared_ptr<RenderDisplaceImage> makeNode(KRContext& context, int width, int height,
                                                     std::array<std::uint8_t, 4> rgba = {200, 100, 50, 255}) {
    std::vector<std::array<std::uint8_t, 4>> pixels(static_cast<size_t>(width * height), rgba);
    auto image = KRImage::make(&context, enginetest::makeImage(width, height, pixels),
                               quorbel::gpu::TextureUsage::unknown, true);
    return RenderDisplaceImage::make(image);
}

// A GPU test with a fresh projects store for settings objects.
class StoreGpuTest : public enginetest::GpuTest {
protected:
    modeltest::TempHome home;
    std::shared_ptr<quorbel::store::PersistentContainer> container =
        modeltest::projectsContainer(home.path());
    std::shared_ptr<quorbel::store::ManagedObjectContext> store = container->viewContext();
};

} // namespace canvastest
