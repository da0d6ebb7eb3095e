#pragma once

// Helpers of the engine's GPU tests: a context on the system device with validation on, small render
// targets, one-shot rendering of a node tree and read-back of BGRA pixels.

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/RenderNode.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

using Bgra = std::array<uint8_t, 4>;

// Turns validation on before the process's device is made; every GPU fixture checks the message count.
void enableValidation();

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<KRContext> context;

private:
    uint64_t validationMessagesAtStart_ = 0;
};

std::shared_ptr<quorbel::gpu::Texture> makeTarget(KRContext& context, size_t width, size_t height,
                                                  size_t sampleCount = 1);
// A texture holding the given BGRA pixels, row by row.
std::shared_ptr<quorbel::gpu::Texture>
makeTexture(KRContext& context, size_t width, size_t height, const std::vector<Bgra>& pixels,
            quorbel::gpu::TextureUsage usage = quorbel::gpu::TextureUsage::unknown);
std::vector<Bgra> readPixels(const quorbel::gpu::Texture& texture);

// An image from premultiplied RGBA pixels, rows top to bottom.
std::shared_ptr<const quorbel::graphics::Image> makeImage(int width, int height,
                                                          const std::vector<std::array<uint8_t, 4>>& rgba);

// Runs update, render (into `target`, cleared to `clear`) and didRender over the root, then waits for the
// GPU. With a multisample target, `resolve` receives the resolved pixels.
void renderFrame(KRContext& context, RenderNode& root, const std::shared_ptr<quorbel::gpu::Texture>& target,
                 quorbel::gpu::ClearColor clear = {0, 0, 0, 0},
                 const std::shared_ptr<quorbel::gpu::Texture>& resolve = nullptr);

// Commits the work queued so far on the context's queue and waits for it.
void finishQueue(KRContext& context);

// Writes the pixels as a PNG below the test output folder, for a person to look at.
void saveSnapshot(const std::string& name, const quorbel::gpu::Texture& texture);

} // namespace enginetest
