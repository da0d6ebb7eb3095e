/*
 * Implements the Device facade over a shared DeviceContext. Each query reads the context's
 * properties or flags. Each make call checks its descriptor against the context's format features
 * and limits before asking the context for a Vulkan object, and returns nil on any mismatch or
 * failure. Options pass through withEnvironment before DeviceContext::create, so environment
 * variables can turn on validation, prefer a CPU device or cap sample counts. The process-wide
 * device is built once under a mutex that also guards the list of required instance extensions, so
 * setRequiredInstanceExtensions only affects it when called before the first systemDefault().
 */
#include "platform/gpu/Device.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/vulkan/Formats.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {
namespace {

// One mutex serves both the default device's construction and the extension list it reads; a
// function-local static avoids depending on the order in which globals are initialised.
std::mutex& defaultDeviceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& requiredInstanceExtensions() {
    static std::vector<std::string> extensions;
    return extensions;
}

// Settings from the environment fill in what the options leave open.
DeviceOptions withEnvironment(DeviceOptions options) {
    // Validation can only be switched on here: only the exact value "1" counts, and an options
    // value of true is never cleared.
    if (const char* value = std::getenv("QUORBEL_GPU_VALIDATION"); value && std::strcmp(value, "1") == 0)
        options.validation = true;
    // The environment sets the cap only when the options leave it at 0. A negative or non-numeric
    // value gives 0 through atoi and the clamp, which means no cap: "-4" becomes 0.
    if (const char* value = std::getenv("QUORBEL_GPU_MAX_SAMPLES"); value && options.maxSampleCount == 0)
        options.maxSampleCount = uint32_t(std::max(0, std::atoi(value)));
    // Only the exact string "cpu" sets the CPU preference; any other value leaves preferCPU as the
    // caller gave it.
    if (const char* value = std::getenv("QUORBEL_GPU_DEVICE"); value && std::strcmp(value, "cpu") == 0)
        options.preferCPU = true;
    return options;
}

VkShaderModule makeModule(VkDevice device, const std::vector<uint32_t>& words) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes, so each 32-bit SPIR-V word counts four: 300 words give a
    // codeSize of 1200.
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    // On failure the caller gets VK_NULL_HANDLE and treats the whole pipeline as unbuildable.
    if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return module;
}

} // namespace

void Device::setRequiredInstanceExtensions(std::vector<std::string> extensions) {
    // Takes the same lock as systemDefault(), so the list cannot change while the default device
    // is being made; once it is made, later calls no longer affect it.
    std::lock_guard lock(defaultDeviceMutex());
    requiredInstanceExtensions() = std::move(extensions);
}

std::shared_ptr<Device> Device::systemDefault() {
    std::lock_guard lock(defaultDeviceMutex());
    // Made once; any thread may use it until the process exits.
    static std::shared_ptr<Device>* device = [] {
        DeviceOptions options;
        options.instanceExtensions = requiredInstanceExtensions();
        auto* made = new std::shared_ptr<Device>(Device::make(options));
        // At exit the completion thread must be done, and the device released, before the driver's own
        // exit handlers run; handlers registered later run earlier.
        std::atexit([] {
            // Skips stopping the thread when no device could be made.
            if (*device)
                (*device)->context().stopCompletionThread();
            device->reset();
        });
        return made;
    }();
    // Every caller shares the same device.
    return *device;
}

std::shared_ptr<Device> createSystemDefaultDevice() {
    return Device::systemDefault();
}

std::shared_ptr<Device> Device::make(const DeviceOptions& options) {
    // withEnvironment works on a copy, so the caller's options stay unchanged.
    auto context = DeviceContext::create(withEnvironment(options));
    if (!context)
        return nullptr;
    return std::make_shared<Device>(std::move(context));
}

Device::Device(std::shared_ptr<DeviceContext> context) : context_(std::move(context)) {}
Device::~Device() {
    // Setup commands not yet submitted hold their resources, and those hold the context: run them now so
    // that the context goes with its last resource. Resources may keep the context alive, but never the
    // completion thread itself.
    context_->flushSetup();
    context_->stopCompletionThread();
}

std::string Device::name() const {
    return context_->properties.deviceName;
}
bool Device::isCPU() const {
    return context_->properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
}

bool Device::supportsFamily(GPUFamily family) const {
    // Answers from the family alone, not from the device's properties; every other family gives
    // false.
    return family == GPUFamily::common1 || family == GPUFamily::common2 || family == GPUFamily::common3;
}

bool Device::supportsTextureSampleCount(size_t sampleCount) const {
    // Three filters in turn: a valid count, then the context's optional cap, then the device
    // limits.
    if (!isValidSampleCount(sampleCount))
        return false;
    if (context_->sampleCountCap != 0 && sampleCount > context_->sampleCountCap)
        return false;
    const auto& limits = context_->properties.limits;
    // A count must work both as a render target and as a sampled image. Vulkan's sample-count bits
    // equal the counts they stand for, so the count itself is the mask: 4 tests bit 0x4.
    const VkSampleCountFlags counts =
        limits.framebufferColorSampleCounts & limits.sampledImageColorSampleCounts;
    return (counts & VkSampleCountFlags(sampleCount)) != 0;
}

bool Device::supportsRasterizationOrderAttachmentAccess() const {
    return context_->rasterizationOrderAccess;
}
size_t Device::maxThreadsPerThreadgroup() const {
    return context_->properties.limits.maxComputeWorkGroupInvocations;
}

std::shared_ptr<CommandQueue> Device::makeCommandQueue() {
    return std::make_shared<CommandQueue>(context_);
}

std::shared_ptr<Buffer> Device::makeBuffer(size_t length, ResourceOptions options) {
    if (length == 0)
        return nullptr;
    // Every buffer gets all four usages, so one buffer can be bound as vertex, index, uniform or
    // storage data without knowing its role in advance.
    auto resource = context_->createBuffer(
        length, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    if (!resource)
        return nullptr;
    auto impl = std::make_unique<Buffer::Impl>();
    impl->resource = std::move(resource);
    impl->options = options;
    impl->length = length;
    return std::make_shared<Buffer>(std::move(impl));
}

std::shared_ptr<Buffer> Device::makeBuffer(const void* bytes, size_t length, ResourceOptions options) {
    auto buffer = makeBuffer(length, options);
    // A null bytes pointer returns the buffer without copying; a failed allocation returns nil
    // before any copy.
    if (buffer && bytes)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

std::shared_ptr<Texture> Device::makeTexture(const TextureDescriptor& descriptor) {
    // Only 2D textures, single or multisampled, are built; every other texture type is refused.
    if (descriptor.textureType != TextureType::type2D &&
        descriptor.textureType != TextureType::type2DMultisample)
        return nullptr;
    const VkFormat format = toVkFormat(descriptor.pixelFormat);
    if (format == VK_FORMAT_UNDEFINED || descriptor.width == 0 || descriptor.height == 0 ||
        descriptor.depth != 1 || descriptor.arrayLength != 1 || descriptor.mipmapLevelCount == 0)
        return nullptr;
    // A count of 1 is accepted whatever supportsTextureSampleCount answers; every other count must
    // pass it.
    if (!supportsTextureSampleCount(descriptor.sampleCount) && descriptor.sampleCount != 1)
        return nullptr;
    const bool multisample = descriptor.sampleCount > 1;
    // Multisampled images must have exactly one mip level.
    if (multisample && descriptor.mipmapLevelCount != 1)
        return nullptr;

    const VkFormatFeatureFlags features = context_->formatFeatures(format);
    // An unknown usage means "whatever the format allows": storage and colour-attachment usage are
    // then added when supported instead of being required.
    const bool any = descriptor.usage == TextureUsage::unknown;
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // Storage is never offered on multisampled images.
    const bool storable = (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) && !multisample;
    // An explicit request for shader writes fails on a format or sample count that cannot be
    // stored, rather than quietly dropping the usage.
    if (contains(descriptor.usage, TextureUsage::shaderWrite)) {
        if (!storable)
            return nullptr;
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    } else if (any && storable) {
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    const bool attachable = (features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT) != 0;
    if (contains(descriptor.usage, TextureUsage::renderTarget) || (any && attachable)) {
        if (!attachable)
            return nullptr;
        usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        // The input-attachment bit lets destination-reading pipelines read this image on the
        // input-attachment path.
        if (context_->rasterizationOrderAccess)
            usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
    }
    // Transfer and sampled usage are always present, so every texture can be copied and sampled.
    auto image = context_->createImage(format, uint32_t(descriptor.width), uint32_t(descriptor.height),
                                       uint32_t(descriptor.mipmapLevelCount),
                                       VkSampleCountFlagBits(descriptor.sampleCount), usage);
    if (!image)
        return nullptr;
    auto impl = std::make_unique<Texture::Impl>();
    impl->image = std::move(image);
    impl->descriptor = descriptor;
    return std::make_shared<Texture>(std::move(impl));
}

std::shared_ptr<SamplerState> Device::makeSamplerState(const SamplerDescriptor& descriptor) {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = toVkFilter(descriptor.magFilter);
    info.minFilter = toVkFilter(descriptor.minFilter);
    info.addressModeU = toVkAddressMode(descriptor.sAddressMode);
    info.addressModeV = toVkAddressMode(descriptor.tAddressMode);
    info.addressModeW = toVkAddressMode(descriptor.rAddressMode);
    info.borderColor = toVkBorderColor(descriptor.borderColor);
    // Metal's flag is the inverse of Vulkan's.
    info.unnormalizedCoordinates = descriptor.normalizedCoordinates ? VK_FALSE : VK_TRUE;
    info.minLod = descriptor.lodMinClamp;
    // An lodMaxClamp of FLT_MAX or more means no clamp and maps to Vulkan's unclamped constant.
    info.maxLod = descriptor.lodMaxClamp >= FLT_MAX ? VK_LOD_CLAMP_NONE : descriptor.lodMaxClamp;
    if (descriptor.mipFilter == SamplerMipFilter::notMipmapped) {
        // Level 0 only, while keeping the choice between the minification and magnification filters.
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.minLod = 0;
        // With nearest mip selection the level of detail is rounded to a level, and a value
        // clamped to at most 0.25 always rounds to level 0.
        info.maxLod = 0.25f;
    } else {
        info.mipmapMode = descriptor.mipFilter == SamplerMipFilter::linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                           : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    }
    // Anisotropy is used only with normalised coordinates and only when the physical device
    // supports it. The request is capped by the device limit, so 16 on a device limited to 8 gives
    // 8. Otherwise anisotropy stays off without any message.
    if (descriptor.maxAnisotropy > 1 && descriptor.normalizedCoordinates) {
        VkPhysicalDeviceFeatures features;
        vkGetPhysicalDeviceFeatures(context_->physicalDevice, &features);
        if (features.samplerAnisotropy) {
            info.anisotropyEnable = VK_TRUE;
            info.maxAnisotropy =
                std::min(float(descriptor.maxAnisotropy), context_->properties.limits.maxSamplerAnisotropy);
        }
    }
    // Unnormalised coordinates force level 0, nearest mip selection, a minification filter equal
    // to the magnification filter, and edge or border clamping, whatever the descriptor asked for.
    if (!descriptor.normalizedCoordinates) {
        info.minLod = 0;
        info.maxLod = 0;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.minFilter = info.magFilter;
        // Pixel coordinates allow only clamping.
        for (auto* mode : {&info.addressModeU, &info.addressModeV, &info.addressModeW}) {
            if (*mode != VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER)
                *mode = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        }
    }
    auto impl = std::make_unique<SamplerState::Impl>();
    impl->context = context_;
    impl->label = descriptor.label;
    // On failure nil is returned and the partly filled Impl is discarded.
    if (vkCreateSampler(context_->device, &info, nullptr, &impl->sampler) != VK_SUCCESS)
        return nullptr;
    return std::make_shared<SamplerState>(std::move(impl));
}

std::shared_ptr<Library> Device::makeDefaultLibrary() {
    return std::make_shared<Library>(context_);
}

std::shared_ptr<RenderPipelineState>
Device::makeRenderPipelineState(const RenderPipelineDescriptor& descriptor) {
    const auto& vertex = descriptor.vertexFunction;
    const auto& fragment = descriptor.fragmentFunction;
    // Both stages must be present with the right function types, or no pipeline is made.
    if (!vertex || !fragment || vertex->functionType() != FunctionType::vertex ||
        fragment->functionType() != FunctionType::fragment)
        return nullptr;
    // Only the first colour attachment is supported; any further attachment with a real format
    // makes the descriptor invalid.
    const auto& color = descriptor.colorAttachments[0];
    const VkFormat format = toVkFormat(color.pixelFormat);
    if (format == VK_FORMAT_UNDEFINED)
        return nullptr;
    for (size_t i = 1; i < descriptor.colorAttachments.size(); ++i)
        if (descriptor.colorAttachments[i].pixelFormat != PixelFormat::invalid)
            return nullptr;
    const VkFormatFeatureFlags features = context_->formatFeatures(format);
    if (!(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
        return nullptr;
    // Blending also needs the format's blend feature, on top of colour-attachment support.
    if (color.isBlendingEnabled && !(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT))
        return nullptr;
    if (!supportsTextureSampleCount(descriptor.rasterSampleCount) && descriptor.rasterSampleCount != 1)
        return nullptr;

    auto impl = std::make_unique<RenderPipelineState::Impl>();
    impl->context = context_;
    impl->vertexFunction = vertex;
    impl->fragmentFunction = fragment;
    impl->format = format;
    impl->pixelFormat = color.pixelFormat;
    impl->samples = VkSampleCountFlagBits(descriptor.rasterSampleCount);
    impl->color = color;
    impl->label = descriptor.label;
    impl->readsDestination = descriptor.readsDestination;

    std::string variant;
    if (descriptor.readsDestination) {
        DestinationReadPath path = descriptor.destinationReadPath;
        // automatic picks the input-attachment path when the context offers rasterization-order
        // access, and the backdrop copy otherwise; asking for input attachments explicitly without
        // that access fails.
        if (path == DestinationReadPath::automatic)
            path = context_->rasterizationOrderAccess ? DestinationReadPath::inputAttachment
                                                      : DestinationReadPath::backdropCopy;
        if (path == DestinationReadPath::inputAttachment && !context_->rasterizationOrderAccess)
            return nullptr;
        impl->path = path;
        const bool multisample = descriptor.rasterSampleCount > 1;
        // Each path and sample mode maps to a variant name: a 4-sample pipeline on the backdrop
        // path looks for "destination_texture_ms". A pipeline that does not read the destination
        // looks up the empty name.
        if (path == DestinationReadPath::inputAttachment)
            variant = multisample ? "destination_input_ms" : "destination_input";
        else
            variant = multisample ? "destination_texture_ms" : "destination_texture";
    }
    const auto& fragmentVariants = fragment->impl().variants;
    auto fragmentCode = fragmentVariants.find(variant);
    if (fragmentCode == fragmentVariants.end()) {
        // A shader that never reads the destination has one variant, good for every path.
        if (fragmentVariants.size() != 1)
            return nullptr;
        fragmentCode = fragmentVariants.begin();
    }
    // Vertex and compute functions always use the variant with the empty name.
    const auto vertexCode = vertex->impl().variants.find("");
    if (vertexCode == vertex->impl().variants.end())
        return nullptr;
    impl->vertexModule = makeModule(context_->device, vertexCode->second);
    impl->fragmentModule = makeModule(context_->device, fragmentCode->second);
    if (!impl->vertexModule || !impl->fragmentModule)
        return nullptr;
    // Building the pipeline for one topology class now makes an unbuildable descriptor return nil
    // here, not at the first draw; draws ask Impl::pipeline for their own class.
    if (impl->pipeline(2) == VK_NULL_HANDLE)
        return nullptr;
    return std::make_shared<RenderPipelineState>(std::move(impl));
}

std::shared_ptr<ComputePipelineState>
Device::makeComputePipelineState(const std::shared_ptr<Function>& function) {
    if (!function || function->functionType() != FunctionType::kernel)
        return nullptr;
    const auto code = function->impl().variants.find("");
    if (code == function->impl().variants.end())
        return nullptr;
    auto impl = std::make_unique<ComputePipelineState::Impl>();
    impl->context = context_;
    impl->function = function;
    impl->label = function->name();
    impl->module = makeModule(context_->device, code->second);
    if (!impl->module)
        return nullptr;
    const auto& limits = context_->properties.limits;
    // The threadgroup width is the subgroup size. The total is 256, capped by the device limit but
    // never below one subgroup: a subgroup of 32 with a limit of 1024 gives 256 threads, built as
    // 32 × 8 × 1.
    impl->executionWidth = context_->subgroupSize;
    impl->maxThreads =
        std::max<size_t>(std::min<size_t>(256, limits.maxComputeWorkGroupInvocations), impl->executionWidth);
    const uint32_t width = uint32_t(impl->executionWidth);
    if (impl->pipeline(width, uint32_t(impl->maxThreads / width), 1) == VK_NULL_HANDLE)
        return nullptr;
    return std::make_shared<ComputePipelineState>(std::move(impl));
}

uint64_t Device::validationMessageCount() const {
    // An atomic load, so reading the count from any thread is well defined.
    return context_->validationMessages.load();
}
void Device::setValidationMessageHandler(std::function<void(const std::string&)> handler) {
    // The handler is replaced under validationHandlerMutex, so a message arriving on another
    // thread never sees a half-assigned function.
    std::lock_guard lock(context_->validationHandlerMutex);
    context_->validationHandler = std::move(handler);
}
bool Device::isValidationEnabled() const {
    return context_->validationEnabled;
}
bool Device::isLost() const {
    return context_->lost.load();
}
VkInstance Device::vkInstance() const {
    return context_->instance;
}
VkPhysicalDevice Device::vkPhysicalDevice() const {
    return context_->physicalDevice;
}
VkDevice Device::vkDevice() const {
    return context_->device;
}
uint32_t Device::queueFamilyIndex() const {
    return context_->queueFamily;
}

} // namespace quorbel::gpu
