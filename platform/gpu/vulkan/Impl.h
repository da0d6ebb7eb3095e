#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Library.h"
#include "platform/gpu/RenderPipeline.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/vulkan/DeviceContext.h"

namespace quorbel::gpu {

class CommandQueue;

struct Buffer::Impl {
    std::shared_ptr<BufferResource> resource;
    ResourceOptions options = 0;
    size_t length = 0;
};

struct Texture::Impl {
    std::shared_ptr<ImageResource> image;
    TextureDescriptor descriptor;
};

struct SamplerState::Impl {
    std::shared_ptr<DeviceContext> context;
    VkSampler sampler = VK_NULL_HANDLE;
    std::string label;
    ~Impl();
};

struct Function::Impl {
    std::string name;
    FunctionType type = FunctionType::vertex;
    // SPIR-V per variant name ("" is the plain one).
    std::map<std::string, std::vector<uint32_t>> variants;
};

struct RenderPipelineState::Impl {
    std::shared_ptr<DeviceContext> context;
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    VkShaderModule vertexModule = VK_NULL_HANDLE;
    VkShaderModule fragmentModule = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    PixelFormat pixelFormat = PixelFormat::invalid;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool readsDestination = false;
    DestinationReadPath path = DestinationReadPath::automatic;
    RenderPipelineColorAttachmentDescriptor color;
    std::string label;
    std::mutex mutex;
    std::array<VkPipeline, 3> pipelines{}; // per topology class

    // The pipeline for a topology class, built on first use; VK_NULL_HANDLE when the build fails.
    VkPipeline pipeline(int topologyClass);
    ~Impl();
};

struct ComputePipelineState::Impl {
    std::shared_ptr<DeviceContext> context;
    std::shared_ptr<Function> function;
    VkShaderModule module = VK_NULL_HANDLE;
    size_t executionWidth = 1;
    size_t maxThreads = 1;
    std::string label;
    std::mutex mutex;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, VkPipeline> pipelines;

    VkPipeline pipeline(uint32_t x, uint32_t y, uint32_t z);
    ~Impl();
};

struct CommandBuffer::Impl {
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<DeviceContext> context;
    CommandLease lease;
    bool recording = false;
    bool encoderOpen = false;
    std::vector<std::shared_ptr<const void>> retained;
    std::vector<std::shared_ptr<BufferResource>> uploadChunks;
    VkDeviceSize uploadOffset = 0;
    std::vector<std::shared_ptr<Drawable>> drawables;
    // Ends the encoder still open when commit() is called.
    std::function<void()> endOpenEncoder;
    std::vector<Handler> completedHandlers;

    mutable std::mutex statusMutex;
    std::condition_variable statusChanged;
    CommandBufferStatus status = CommandBufferStatus::notEnqueued;
    // Set once the completed handlers have run: waitUntilCompleted() returns after them.
    bool finished = false;
    std::optional<std::string> error;

    // Where set*Bytes data goes: a slice of the upload ring, aligned for storage-buffer binding.
    struct Upload {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
    };
    Upload upload(const void* bytes, size_t length);
    void retain(std::shared_ptr<const void> object) {
        if (object)
            retained.push_back(std::move(object));
    }
    // Marks an image written now and again at commit, so a reader that looked in between sees a change.
    void wrote(const std::shared_ptr<ImageResource>& image) {
        if (!image)
            return;
        image->markWritten();
        written.push_back(image);
    }
    std::vector<std::shared_ptr<ImageResource>> written;
    ~Impl();
};

} // namespace quorbel::gpu
