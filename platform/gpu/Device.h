#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Buffer;
class CommandQueue;
class ComputePipelineState;
class DeviceContext;
class Function;
class Library;
class RenderPipelineState;
class SamplerState;
class Texture;
struct RenderPipelineDescriptor;
struct SamplerDescriptor;
struct TextureDescriptor;

struct DeviceOptions {
    // Instance extensions the caller needs, for example the ones SDL_Vulkan_GetInstanceExtensions lists.
    std::vector<std::string> instanceExtensions;
    // Enables VK_LAYER_KHRONOS_validation with a messenger that counts messages. Also turned on by the
    // environment variable QUORBEL_GPU_VALIDATION=1.
    bool validation = false;
    // Largest sample count supportsTextureSampleCount answers true for (0: no cap). The environment
    // variable QUORBEL_GPU_MAX_SAMPLES sets it too.
    uint32_t maxSampleCount = 0;
    // Prefer the CPU implementation even when a real GPU exists (QUORBEL_GPU_DEVICE=cpu).
    bool preferCPU = false;
    // Off: destination-reading pipelines always copy the backdrop, as on devices without
    // rasterization-order attachment access.
    bool allowRasterizationOrderAccess = true;
};

// A Vulkan 1.3 device: a real GPU first, else the CPU implementation (lavapipe).
class Device : public std::enable_shared_from_this<Device> {
public:
    // Instance extensions the process-wide default device must enable; call before the first
    // systemDefault() (the window layer passes SDL's list here).
    static void setRequiredInstanceExtensions(std::vector<std::string> extensions);
    // The process-wide device, made on first use with the extensions above and the environment's
    // settings; nil when no Vulkan 1.3 device with push descriptors exists. It lives until the process exits.
    static std::shared_ptr<Device> systemDefault();
    // A device of its own, destroyed with its last reference.
    static std::shared_ptr<Device> make(const DeviceOptions& options);

    explicit Device(std::shared_ptr<DeviceContext> context);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string name() const;
    bool isCPU() const;
    // common1...common3 are supported (non-uniform threadgroups are emulated by bounds checks); the
    // others are not.
    bool supportsFamily(GPUFamily family) const;
    // From the device's colour-attachment and sampled-image sample count limits, within the cap.
    bool supportsTextureSampleCount(size_t sampleCount) const;
    // Whether destination-reading pipelines can use the input-attachment path.
    bool supportsRasterizationOrderAttachmentAccess() const;
    size_t maxThreadsPerThreadgroup() const;

    std::shared_ptr<CommandQueue> makeCommandQueue();
    // Zero-initialised shared buffer; nil for length 0 or when memory runs out.
    std::shared_ptr<Buffer> makeBuffer(size_t length, ResourceOptions options = 0);
    std::shared_ptr<Buffer> makeBuffer(const void* bytes, size_t length, ResourceOptions options = 0);
    // Nil for an invalid or unsupported description (zero size, unsupported sample count or format).
    std::shared_ptr<Texture> makeTexture(const TextureDescriptor& descriptor);
    std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& descriptor);
    std::shared_ptr<Library> makeDefaultLibrary();
    // Nil, without a message, when the pipeline cannot be built.
    std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& descriptor);
    std::shared_ptr<ComputePipelineState> makeComputePipelineState(const std::shared_ptr<Function>& function);

    // Validation messages (warnings and errors) seen since the device was made; 0 without validation.
    uint64_t validationMessageCount() const;
    // Called on any thread for each validation message, in addition to counting and printing it.
    void setValidationMessageHandler(std::function<void(const std::string&)> handler);
    bool isValidationEnabled() const;
    bool isLost() const;

    VkInstance vkInstance() const;
    VkPhysicalDevice vkPhysicalDevice() const;
    VkDevice vkDevice() const;
    uint32_t queueFamilyIndex() const;

    DeviceContext& context() const { return *context_; }
    const std::shared_ptr<DeviceContext>& sharedContext() const { return context_; }

private:
    std::shared_ptr<DeviceContext> context_;
};

// The platform's name for systemDefault().
std::shared_ptr<Device> createSystemDefaultDevice();

} // namespace quorbel::gpu
