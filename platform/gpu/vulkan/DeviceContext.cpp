/*
 * Owns the Vulkan instance, the chosen physical and logical device with one graphics-and-compute
 * queue, and the objects every command shares: samplers, push-descriptor set layouts, pipeline
 * layouts, a dummy buffer and image, and cached render passes. It allocates host-visible buffers
 * and device-local images, and pools command pools, fences, upload chunks and scratch images for
 * reuse. Resource initialisation is batched into a setup command buffer that the next submit()
 * sends first. Submissions enter the queue under a lock and then pass to a completion thread. That
 * thread waits on each fence in order, releases what the work retained, runs its handler, and
 * recycles or destroys its pool and fence. submitAndWait() blocks the caller until that handler
 * runs.
 */
#include "platform/gpu/vulkan/DeviceContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>

#include "platform/gpu/Bindings.h"

namespace quorbel::gpu {
namespace {

// Upload chunks of at most this size (64 KiB) are pooled; larger requests get their own buffer,
// which is dropped after use.
constexpr VkDeviceSize kUploadChunkSize = 64 * 1024;

// Counts and forwards only validation-type messages of warning or error severity; general-type
// messages pass by silently. Returning VK_FALSE keeps the triggering Vulkan call from being
// aborted.
VKAPI_ATTR VkBool32 VKAPI_CALL onValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                   void* user) {
    const bool counted = (severity & (VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                      VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)) != 0 &&
                         (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) != 0;
    if (counted && data && data->pMessage)
        static_cast<DeviceContext*>(user)->reportValidation(data->pMessage);
    return VK_FALSE;
}

bool hasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(), [&](const VkExtensionProperties& e) {
        return std::strcmp(e.extensionName, name) == 0;
    });
}

// The usual two-call pattern: first the count, then the array.
std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice device) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, list.data());
    return list;
}

// Higher wins in initialise(). With preferCPU, a CPU device (6) beats a discrete GPU (3).
// Otherwise the order is discrete 5 > integrated 4 > virtual 3 > CPU 2. Unknown types score 1,
// which still beats the starting best of 0.
int typeScore(VkPhysicalDeviceType type, bool preferCPU) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return preferCPU ? 3 : 5;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return preferCPU ? 2 : 4;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return preferCPU ? 1 : 3;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return preferCPU ? 6 : 2;
    default:
        return 1;
    }
}

} // namespace

// Two-step construction: the context must already be owned by a shared_ptr before initialise()
// runs, because createBuffer and createImage call shared_from_this(). Any failed step returns
// null, and dropping the pointer runs the destructor on the partly built context.
std::shared_ptr<DeviceContext> DeviceContext::create(const DeviceOptions& options) {
    std::shared_ptr<DeviceContext> context(new DeviceContext());
    if (!context->initialise(options))
        return nullptr;
    return context;
}

// May run on whichever thread raised the message. The handler is copied under the lock and called
// after the lock is released, so it runs without holding validationHandlerMutex.
void DeviceContext::reportValidation(const std::string& message) {
    validationMessages.fetch_add(1);
    std::fprintf(stderr, "Vulkan validation: %s\n", message.c_str());
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(validationHandlerMutex);
        handler = validationHandler;
    }
    if (handler)
        handler(message);
}

bool DeviceContext::initialise(const DeviceOptions& options) {
    // validationEnabled may be cleared below when the layer is absent.
    validationEnabled = options.validation;
    sampleCountCap = options.maxSampleCount;

    std::vector<const char*> extensions;
    for (const auto& name : options.instanceExtensions)
        extensions.push_back(name.c_str());
    std::vector<const char*> layers;
    // Validation needs the Khronos layer plus the debug-utils extension. When the layer is
    // missing, the request is dropped with a note on stderr instead of failing instance creation.
    if (validationEnabled) {
        uint32_t count = 0;
        vkEnumerateInstanceLayerProperties(&count, nullptr);
        std::vector<VkLayerProperties> available(count);
        vkEnumerateInstanceLayerProperties(&count, available.data());
        const bool found = std::any_of(available.begin(), available.end(), [](const VkLayerProperties& l) {
            return std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0;
        });
        if (found) {
            layers.push_back("VK_LAYER_KHRONOS_validation");
            extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        } else {
            std::fprintf(stderr, "Vulkan validation requested but VK_LAYER_KHRONOS_validation is missing\n");
            validationEnabled = false;
        }
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Quorbel";
    app.pEngineName = "quorbel-gpu";
    app.apiVersion = VK_API_VERSION_1_3;
    // The same messenger description is chained into instance creation, so messages raised during
    // vkCreateInstance are reported too. It is reused below for the persistent messenger.
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    // Performance hints are left out: every image stays in GENERAL layout on purpose.
    messengerInfo.messageType =
        VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = onValidationMessage;
    messengerInfo.pUserData = this;

    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledExtensionCount = uint32_t(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    instanceInfo.enabledLayerCount = uint32_t(layers.size());
    instanceInfo.ppEnabledLayerNames = layers.data();
    if (validationEnabled)
        instanceInfo.pNext = &messengerInfo;
    if (vkCreateInstance(&instanceInfo, nullptr, &instance) != VK_SUCCESS)
        return false;

    if (validationEnabled) {
        auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        if (createMessenger)
            createMessenger(instance, &messengerInfo, nullptr, &messenger_);
    }

    // A candidate needs Vulkan 1.3, push descriptors and a queue family with both graphics and
    // compute. Only its first such family is considered, because of the break. A later device
    // replaces the pick only with a strictly higher score, so ties keep the earlier one.
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    int bestScore = 0;
    for (auto candidate : devices) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(candidate, &props);
        if (props.apiVersion < VK_API_VERSION_1_3)
            continue;
        if (!hasExtension(deviceExtensions(candidate), VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME))
            continue;
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        for (uint32_t i = 0; i < familyCount; ++i) {
            const auto needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
            if ((families[i].queueFlags & needed) != needed)
                continue;
            const int score = typeScore(props.deviceType, options.preferCPU);
            if (score > bestScore) {
                bestScore = score;
                physicalDevice = candidate;
                queueFamily = i;
            }
            break;
        }
    }
    if (physicalDevice == VK_NULL_HANDLE)
        return false;

    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);
    // At least 16, so offsets stay 16-byte aligned even where the device allows less: a limit of 4
    // gives 16, while 64 stays 64.
    storageBufferAlignment = std::max<VkDeviceSize>(properties.limits.minStorageBufferOffsetAlignment, 16);
    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties2.pNext = &subgroup;
    vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
    // Guarded to at least 1 in case the query reports 0.
    subgroupSize = std::max<uint32_t>(subgroup.subgroupSize, 1);

    const auto available = deviceExtensions(physicalDevice);
    std::vector<const char*> enabled{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    // The raster-order struct is chained into the query only when the extension exists; otherwise
    // its fields stay false.
    VkPhysicalDeviceRasterizationOrderAttachmentAccessFeaturesEXT rasterOrder{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_FEATURES_EXT};
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    const bool hasRasterOrder =
        hasExtension(available, VK_EXT_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_EXTENSION_NAME);
    if (hasRasterOrder)
        supported.pNext = &rasterOrder;
    vkGetPhysicalDeviceFeatures2(physicalDevice, &supported);
    // On only when the options allow it, the extension exists and the colour-attachment feature is
    // reported.
    rasterizationOrderAccess = options.allowRasterizationOrderAccess && hasRasterOrder &&
                               rasterOrder.rasterizationOrderColorAttachmentAccess;
    if (rasterizationOrderAccess)
        enabled.push_back(VK_EXT_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_EXTENSION_NAME);
    // Presentation needs the instance's surface extension, which the window layer asks for.
    const bool surfaces =
        std::any_of(options.instanceExtensions.begin(), options.instanceExtensions.end(),
                    [](const std::string& name) { return name == VK_KHR_SURFACE_EXTENSION_NAME; });
    // The swapchain extension is enabled only when the caller requested VK_KHR_surface at instance
    // level and the device offers VK_KHR_swapchain.
    swapchainSupported = surfaces && hasExtension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (swapchainSupported)
        enabled.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);

    // A separate struct is used for enabling, so only this one raster-order feature is switched
    // on, not whatever else the query filled in.
    VkPhysicalDeviceRasterizationOrderAttachmentAccessFeaturesEXT rasterOrderOn{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RASTERIZATION_ORDER_ATTACHMENT_ACCESS_FEATURES_EXT};
    rasterOrderOn.rasterizationOrderColorAttachmentAccess = VK_TRUE;
    // Kernels take their threadgroup size from specialisation constants (LocalSizeId), which needs
    // maintenance4, a required feature of Vulkan 1.3.
    VkPhysicalDeviceVulkan13Features vulkan13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    vulkan13.maintenance4 = VK_TRUE;
    if (rasterizationOrderAccess)
        vulkan13.pNext = &rasterOrderOn;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &vulkan13;
    // Optional core features are requested only where the device reports them, so device creation
    // does not fail on hardware that lacks them.
    features.features.sampleRateShading = supported.features.sampleRateShading;
    features.features.shaderStorageImageWriteWithoutFormat =
        supported.features.shaderStorageImageWriteWithoutFormat;
    features.features.shaderStorageImageReadWithoutFormat =
        supported.features.shaderStorageImageReadWithoutFormat;
    features.features.samplerAnisotropy = supported.features.samplerAnisotropy;
    features.features.largePoints = supported.features.largePoints;

    // One queue from the chosen family carries graphics, compute and transfer work.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = uint32_t(enabled.size());
    deviceInfo.ppEnabledExtensionNames = enabled.data();
    if (vkCreateDevice(physicalDevice, &deviceInfo, nullptr, &device) != VK_SUCCESS)
        return false;
    vkGetDeviceQueue(device, queueFamily, 0, &queue);
    // Both layouts are push-descriptor layouts, so a missing entry point fails initialisation.
    cmdPushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(device, "vkCmdPushDescriptorSetKHR"));
    if (!cmdPushDescriptorSet)
        return false;

    // Shared with the completion thread, which checks it so that it stops touching the context
    // once destruction has begun.
    destroyedFlag_ = std::make_shared<std::atomic<bool>>(false);
    // If createSharedObjects fails, the destructor stops the thread started here.
    startCompletionThread();
    return createSharedObjects();
}

bool DeviceContext::createSharedObjects() {
    // Both samplers use nearest filtering and edge clamping with no LOD limit. fetchSampler is
    // baked into both set layouts as an immutable sampler; defaultSampler is a separate handle
    // with the same settings.
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.magFilter = VK_FILTER_NEAREST;
    samplerInfo.minFilter = VK_FILTER_NEAREST;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    samplerInfo.maxLod = VK_LOD_CLAMP_NONE;
    if (vkCreateSampler(device, &samplerInfo, nullptr, &fetchSampler) != VK_SUCCESS)
        return false;
    if (vkCreateSampler(device, &samplerInfo, nullptr, &defaultSampler) != VK_SUCCESS)
        return false;

    const VkShaderStageFlags graphics = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    std::vector<VkDescriptorSetLayoutBinding> render;
    // Each binding holds one descriptor. The immutable sampler pointer refers to the member
    // fetchSampler, so it stays valid through layout creation.
    auto add = [](std::vector<VkDescriptorSetLayoutBinding>& list, uint32_t binding, VkDescriptorType type,
                  VkShaderStageFlags stages, const VkSampler* immutable = nullptr) {
        VkDescriptorSetLayoutBinding b{};
        b.binding = binding;
        b.descriptorType = type;
        b.descriptorCount = 1;
        b.stageFlags = stages;
        b.pImmutableSamplers = immutable;
        list.push_back(b);
    };
    for (uint32_t i = 0; i < bindings::vertexBufferCount; ++i)
        add(render, bindings::vertexBuffer(i), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, graphics);
    for (uint32_t i = 0; i < bindings::fragmentBufferCount; ++i)
        add(render, bindings::fragmentBuffer(i), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, graphics);
    for (uint32_t i = 0; i < bindings::fragmentTextureCount; ++i)
        add(render, bindings::fragmentTexture(i), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, graphics);
    for (uint32_t i = 0; i < bindings::fragmentSamplerCount; ++i)
        add(render, bindings::fragmentSampler(i), VK_DESCRIPTOR_TYPE_SAMPLER, graphics);
    // The destination can be read either as an input attachment, which renderPass sets up only
    // with raster-order access, or as a sampled image.
    add(render, bindings::destinationInput, VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT,
        VK_SHADER_STAGE_FRAGMENT_BIT);
    add(render, bindings::destinationTexture, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_SHADER_STAGE_FRAGMENT_BIT);
    add(render, bindings::renderFetchSampler, VK_DESCRIPTOR_TYPE_SAMPLER, graphics, &fetchSampler);

    std::vector<VkDescriptorSetLayoutBinding> compute;
    // Each compute texture slot gets both a sampled-image binding and a storage-image binding.
    for (uint32_t i = 0; i < bindings::computeTextureCount; ++i) {
        add(compute, bindings::computeTexture(i), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
            VK_SHADER_STAGE_COMPUTE_BIT);
        add(compute, bindings::computeImage(i), VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
            VK_SHADER_STAGE_COMPUTE_BIT);
    }
    for (uint32_t i = 0; i < bindings::computeBufferCount; ++i)
        add(compute, bindings::computeBuffer(i), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
            VK_SHADER_STAGE_COMPUTE_BIT);
    for (uint32_t i = 0; i < bindings::computeSamplerCount; ++i)
        add(compute, bindings::computeSampler(i), VK_DESCRIPTOR_TYPE_SAMPLER, VK_SHADER_STAGE_COMPUTE_BIT);
    add(compute, bindings::computeFetchSampler, VK_DESCRIPTOR_TYPE_SAMPLER, VK_SHADER_STAGE_COMPUTE_BIT,
        &fetchSampler);

    auto makeSetLayout = [&](const std::vector<VkDescriptorSetLayoutBinding>& list,
                             VkDescriptorSetLayout* out) {
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        // With push-descriptor layouts, descriptors are written straight into the command buffer,
        // so no descriptor pools or sets are allocated.
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
        info.bindingCount = uint32_t(list.size());
        info.pBindings = list.data();
        return vkCreateDescriptorSetLayout(device, &info, nullptr, out) == VK_SUCCESS;
    };
    if (!makeSetLayout(render, &renderSetLayout) || !makeSetLayout(compute, &computeSetLayout))
        return false;

    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &renderSetLayout;
    if (vkCreatePipelineLayout(device, &layoutInfo, nullptr, &renderPipelineLayout) != VK_SUCCESS)
        return false;
    // Compute pipelines get 16 bytes of push constants at offset 0.
    VkPushConstantRange grid{VK_SHADER_STAGE_COMPUTE_BIT, 0, 16};
    layoutInfo.pSetLayouts = &computeSetLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &grid;
    if (vkCreatePipelineLayout(device, &layoutInfo, nullptr, &computePipelineLayout) != VK_SUCCESS)
        return false;

    // A 256-byte buffer and a 1x1 image are made once per context. Storage usage is added only
    // where the format supports storage images, because createImage rejects usages the format
    // cannot take.
    dummyBuffer = createBuffer(256, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    VkImageUsageFlags dummyUsage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (formatFeatures(VK_FORMAT_B8G8R8A8_UNORM) & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)
        dummyUsage |= VK_IMAGE_USAGE_STORAGE_BIT;
    dummyImage = createImage(VK_FORMAT_B8G8R8A8_UNORM, 1, 1, 1, VK_SAMPLE_COUNT_1_BIT, dummyUsage);
    if (!dummyBuffer || !dummyImage)
        return false;
    // Owned by the context itself: no reference back to it.
    dummyBuffer->context.reset();
    dummyImage->context.reset();
    return true;
}

// Teardown order: mark the context destroyed, stop the completion thread, and wait for the device
// to go idle. Pooled and in-flight objects are then destroyed before the device, and the messenger
// before the instance.
DeviceContext::~DeviceContext() {
    if (destroyedFlag_)
        destroyedFlag_->store(true);
    {
        // Only when the context outlived its Device and a late submission restarted the thread.
        std::lock_guard lock(threadMutex_);
        // A thread cannot join itself, so when the last reference drops on the completion thread,
        // that thread is detached instead. stopCompletionThread then returns early, because
        // nothing is joinable.
        if (completionThread_.joinable() && isCompletionThread())
            completionThread_.detach();
    }
    stopCompletionThread();
    if (device != VK_NULL_HANDLE) {
        // Waiting for idle first makes it valid to destroy fences and pools that are still listed
        // as in flight.
        vkDeviceWaitIdle(device);
        for (auto& item : inFlight_) {
            if (item.fence != VK_NULL_HANDLE)
                vkDestroyFence(device, item.fence, nullptr);
            for (auto& lease : item.submission.leases)
                vkDestroyCommandPool(device, lease.pool, nullptr);
        }
        inFlight_.clear();
        if (setupOpen_)
            vkDestroyCommandPool(device, setupLease_.pool, nullptr);
        setupRetained_.clear();
        for (auto& lease : freeLeases_)
            vkDestroyCommandPool(device, lease.pool, nullptr);
        for (auto fence : freeFences_)
            vkDestroyFence(device, fence, nullptr);
        freeUploadChunks_.clear();
        // Resources whose context pointer was cleared are dropped here, while the device still
        // exists.
        scratchImages_.clear();
        dummyBuffer.reset();
        dummyImage.reset();
        for (auto& [key, pass] : renderPasses_)
            vkDestroyRenderPass(device, pass, nullptr);
        if (renderPipelineLayout)
            vkDestroyPipelineLayout(device, renderPipelineLayout, nullptr);
        if (computePipelineLayout)
            vkDestroyPipelineLayout(device, computePipelineLayout, nullptr);
        if (renderSetLayout)
            vkDestroyDescriptorSetLayout(device, renderSetLayout, nullptr);
        if (computeSetLayout)
            vkDestroyDescriptorSetLayout(device, computeSetLayout, nullptr);
        if (fetchSampler)
            vkDestroySampler(device, fetchSampler, nullptr);
        if (defaultSampler)
            vkDestroySampler(device, defaultSampler, nullptr);
        vkDestroyDevice(device, nullptr);
    }
    if (messenger_ != VK_NULL_HANDLE) {
        auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroyMessenger)
            destroyMessenger(instance, messenger_, nullptr);
    }
    if (instance != VK_NULL_HANDLE)
        vkDestroyInstance(instance, nullptr);
}

// stopping_ is cleared under the in-flight lock, so a restarted thread does not exit at once. The
// thread holds its own copy of the destroyed flag.
void DeviceContext::startCompletionThread() {
    {
        std::lock_guard lock(inFlightMutex_);
        stopping_ = false;
    }
    completionThread_ = std::thread([this, flag = destroyedFlag_] { completionLoop(flag); });
    completionThreadId_.store(completionThread_.get_id());
}

// Sends any pending setup work with an empty submission and waits for it. Skipped when nothing is
// recorded, and on the completion thread, where waiting for itself would hang.
void DeviceContext::flushSetup() {
    bool pending = false;
    {
        std::lock_guard lock(setupMutex_);
        pending = setupOpen_;
    }
    if (pending && !isCompletionThread())
        submitAndWait(Submission{});
}

// Sets stopping_ and wakes the thread. completionLoop still drains every queued item first,
// because it exits only once the queue is empty. The thread object is moved out, so the join runs
// without threadMutex_ held.
void DeviceContext::stopCompletionThread() {
    std::thread thread;
    {
        std::lock_guard lock(threadMutex_);
        if (!completionThread_.joinable() || isCompletionThread())
            return;
        {
            std::lock_guard flagLock(inFlightMutex_);
            stopping_ = true;
        }
        thread = std::move(completionThread_);
    }
    inFlightChanged_.notify_all();
    thread.join();
    completionThreadId_.store(std::thread::id{});
}

// Two passes. The first looks for a type with all preferred and required flags; the second accepts
// any type with just the required ones. For example, an image with DEVICE_LOCAL preferred and
// nothing required, on a device whose allowed types lack DEVICE_LOCAL, gets the first allowed type
// from the second pass. UINT32_MAX means no type fits.
uint32_t DeviceContext::findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags preferred,
                                       VkMemoryPropertyFlags required) const {
    for (uint32_t i = 0; i < memoryProperties.memoryTypeCount; ++i) {
        const auto flags = memoryProperties.memoryTypes[i].propertyFlags;
        if ((typeBits & (1u << i)) && (flags & (preferred | required)) == (preferred | required))
            return i;
    }
    for (uint32_t i = 0; i < memoryProperties.memoryTypeCount; ++i) {
        const auto flags = memoryProperties.memoryTypes[i].propertyFlags;
        if ((typeBits & (1u << i)) && (flags & required) == required)
            return i;
    }
    return UINT32_MAX;
}

bool DeviceContext::allocateMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags preferred,
                                   VkMemoryPropertyFlags required, VkDeviceMemory& memory) const {
    // Each resource gets its own allocation of exactly requirements.size.
    const uint32_t type = findMemoryType(requirements.memoryTypeBits, preferred, required);
    if (type == UINT32_MAX)
        return false;
    VkMemoryAllocateInfo allocation{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = type;
    return vkAllocateMemory(device, &allocation, nullptr, &memory) == VK_SUCCESS;
}

// Reports only optimal-tiling features, matching the tiling that createImage uses.
VkFormatFeatureFlags DeviceContext::formatFeatures(VkFormat format) const {
    VkFormatProperties props;
    vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &props);
    return props.optimalTilingFeatures;
}

// Every buffer lives in host-visible, coherent memory and stays mapped through mapped, so CPU
// writes need no flush. Transfer source and destination usage are always added. The memory is
// zeroed when the buffer is created.
std::shared_ptr<BufferResource> DeviceContext::createBuffer(VkDeviceSize size, VkBufferUsageFlags usage) {
    auto resource = std::make_shared<BufferResource>();
    resource->device = device;
    resource->context = shared_from_this();
    resource->size = size;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &resource->buffer) != VK_SUCCESS)
        return nullptr;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, resource->buffer, &requirements);
    if (!allocateMemory(requirements, 0,
                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                        resource->memory))
        return nullptr;
    vkBindBufferMemory(device, resource->buffer, resource->memory, 0);
    if (vkMapMemory(device, resource->memory, 0, VK_WHOLE_SIZE, 0, &resource->mapped) != VK_SUCCESS)
        return nullptr;
    std::memset(resource->mapped, 0, size_t(size));
    return resource;
}

std::shared_ptr<ImageResource> DeviceContext::createImage(VkFormat format, uint32_t width, uint32_t height,
                                                          uint32_t levels, VkSampleCountFlagBits samples,
                                                          VkImageUsageFlags usage) {
    // Zero sizes and an undefined format are refused up front. The format query then rejects what
    // the device cannot create, such as 2 mip levels where maxMipLevels is 1, or a sample count
    // missing from sampleCounts.
    if (width == 0 || height == 0 || format == VK_FORMAT_UNDEFINED)
        return nullptr;
    VkImageFormatProperties limits;
    if (vkGetPhysicalDeviceImageFormatProperties(physicalDevice, format, VK_IMAGE_TYPE_2D,
                                                 VK_IMAGE_TILING_OPTIMAL, usage, 0, &limits) != VK_SUCCESS)
        return nullptr;
    if (width > limits.maxExtent.width || height > limits.maxExtent.height || levels > limits.maxMipLevels ||
        !(limits.sampleCounts & samples))
        return nullptr;

    auto resource = std::make_shared<ImageResource>();
    resource->device = device;
    resource->context = shared_from_this();
    resource->format = format;
    resource->usage = usage;
    resource->width = width;
    resource->height = height;
    resource->levels = levels;
    resource->samples = samples;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device, &info, nullptr, &resource->image) != VK_SUCCESS)
        return nullptr;
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, resource->image, &requirements);
    if (!allocateMemory(requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, resource->memory))
        return nullptr;
    vkBindImageMemory(device, resource->image, resource->memory, 0);

    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = resource->image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    if (vkCreateImageView(device, &viewInfo, nullptr, &resource->view) != VK_SUCCESS)
        return nullptr;

    // The image is moved from UNDEFINED to GENERAL and cleared to zero in the setup buffer, so it
    // reads as transparent black once the next submission runs. resource is retained until that
    // submission completes.
    const VkImage image = resource->image;
    recordSetup(
        [image, levels](VkCommandBuffer cb) {
            const VkImageMemoryBarrier toGeneral =
                colorLayoutBarrier(image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, 0,
                                   VK_ACCESS_TRANSFER_WRITE_BIT, levels);
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                                 nullptr, 0, nullptr, 1, &toGeneral);
            VkClearColorValue zero{};
            vkCmdClearColorImage(cb, image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &toGeneral.subresourceRange);
            fullBarrier(cb);
        },
        resource);
    return resource;
}

// Reuses a pooled image that nobody else holds (use_count 1 means only the pool) with the same
// format, size and sample count and at least the requested usage. Otherwise a single-level image
// is made. The pool keeps at most 4 entries and drops the oldest, which a caller may still hold.
std::shared_ptr<ImageResource> DeviceContext::acquireScratchImage(VkFormat format, uint32_t width,
                                                                  uint32_t height,
                                                                  VkSampleCountFlagBits samples,
                                                                  VkImageUsageFlags usage) {
    constexpr size_t kPoolSize = 4;
    std::lock_guard lock(scratchMutex_);
    for (const auto& image : scratchImages_) {
        if (image.use_count() == 1 && image->format == format && image->width == width &&
            image->height == height && image->samples == samples && (image->usage & usage) == usage)
            return image;
    }
    auto image = createImage(format, width, height, 1, samples, usage);
    if (!image)
        return nullptr;
    // Pooled by the context itself: no reference back to it.
    image->context.reset();
    if (scratchImages_.size() >= kPoolSize)
        scratchImages_.erase(scratchImages_.begin());
    scratchImages_.push_back(image);
    return image;
}

// Cached per format, sample count, clear flag and resolve flag. Attachments start and end in
// GENERAL, so a pass performs no layout transition. The resolve attachment copies the colour
// description, with one sample and a don't-care load.
VkRenderPass DeviceContext::renderPass(VkFormat format, VkSampleCountFlagBits samples, bool clear,
                                       bool resolve) {
    std::lock_guard lock(renderPassMutex_);
    const auto key = std::make_tuple(format, samples, clear, resolve);
    if (auto it = renderPasses_.find(key); it != renderPasses_.end())
        return it->second;

    VkAttachmentDescription attachments[2]{};
    attachments[0].format = format;
    attachments[0].samples = samples;
    attachments[0].loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachments[0].finalLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachments[1] = attachments[0];
    attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;

    VkAttachmentReference color{0, VK_IMAGE_LAYOUT_GENERAL};
    VkAttachmentReference resolveRef{1, VK_IMAGE_LAYOUT_GENERAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &color;
    if (resolve)
        subpass.pResolveAttachments = &resolveRef;
    if (rasterizationOrderAccess) {
        // The colour attachment doubles as input attachment 0 for pipelines that read the destination.
        subpass.inputAttachmentCount = 1;
        subpass.pInputAttachments = &color;
        subpass.flags = VK_SUBPASS_DESCRIPTION_RASTERIZATION_ORDER_ATTACHMENT_COLOR_ACCESS_BIT_EXT;
    }
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    // Without resolve, only the first attachment is passed, even though the array holds two.
    info.attachmentCount = resolve ? 2 : 1;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(device, &info, nullptr, &pass) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    renderPasses_[key] = pass;
    return pass;
}

// Each lease is a transient pool holding one primary command buffer. Recycled leases are reused
// last-in first-out, and new ones are created outside the lock.
CommandLease DeviceContext::acquireLease() {
    {
        std::lock_guard lock(poolMutex_);
        if (!freeLeases_.empty()) {
            auto lease = freeLeases_.back();
            freeLeases_.pop_back();
            return lease;
        }
    }
    CommandLease lease;
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = queueFamily;
    vkCreateCommandPool(device, &poolInfo, nullptr, &lease.pool);
    VkCommandBufferAllocateInfo allocInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocInfo.commandPool = lease.pool;
    allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocInfo.commandBufferCount = 1;
    vkAllocateCommandBuffers(device, &allocInfo, &lease.commandBuffer);
    return lease;
}

void DeviceContext::recycle(CommandLease lease) {
    // Resetting the whole pool also resets its command buffer. The completion thread calls this
    // only after the lease's fence has signalled.
    vkResetCommandPool(device, lease.pool, 0);
    std::lock_guard lock(poolMutex_);
    freeLeases_.push_back(lease);
}

void DeviceContext::recycleFence(VkFence fence) {
    // Fences are reset before they go back to the pool, because vkQueueSubmit needs an unsignalled
    // fence.
    vkResetFences(device, 1, &fence);
    std::lock_guard lock(poolMutex_);
    freeFences_.push_back(fence);
}

// Only requests of up to 64 KiB draw from the pool, and every new chunk is at least 64 KiB. A 100
// KiB request gets a 100 KiB buffer, which releaseUploadChunks later drops instead of pooling. The
// context pointer is cleared so that chunks hold no reference back to the context.
std::shared_ptr<BufferResource> DeviceContext::acquireUploadChunk(VkDeviceSize minimumSize) {
    if (minimumSize <= kUploadChunkSize) {
        std::lock_guard lock(poolMutex_);
        if (!freeUploadChunks_.empty()) {
            auto chunk = std::move(freeUploadChunks_.back());
            freeUploadChunks_.pop_back();
            return chunk;
        }
    }
    auto chunk = createBuffer(std::max(minimumSize, kUploadChunkSize),
                              VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    if (chunk)
        chunk->context.reset();
    return chunk;
}

void DeviceContext::releaseUploadChunks(std::vector<std::shared_ptr<BufferResource>>& chunks) {
    std::lock_guard lock(poolMutex_);
    for (auto& chunk : chunks) {
        // Oversized chunks are skipped here and freed when the vector is cleared.
        if (chunk && chunk->size <= kUploadChunkSize)
            freeUploadChunks_.push_back(std::move(chunk));
    }
    chunks.clear();
}

// Setup work from any thread accumulates in one open command buffer under setupMutex_. retain
// keeps what that work touches alive until the submission that carries it completes.
void DeviceContext::recordSetup(const std::function<void(VkCommandBuffer)>& record,
                                std::shared_ptr<const void> retain) {
    std::lock_guard lock(setupMutex_);
    if (!setupOpen_) {
        setupLease_ = acquireLease();
        beginOneTimeCommands(setupLease_.commandBuffer);
        setupOpen_ = true;
    }
    record(setupLease_.commandBuffer);
    if (retain)
        setupRetained_.push_back(std::move(retain));
}

void DeviceContext::submit(Submission submission) {
    // queueMutex_ serialises whole submissions, so inFlight_ receives items in the same order as
    // the queue. The completion thread is restarted if it had stopped.
    std::lock_guard queueLock(queueMutex_);
    {
        std::lock_guard lock(threadMutex_);
        if (!completionThread_.joinable())
            startCompletionThread();
    }
    {
        std::lock_guard lock(setupMutex_);
        if (setupOpen_) {
            vkEndCommandBuffer(setupLease_.commandBuffer);
            // Setup goes first, so image initialisation and replace() copies land before the
            // caller's commands.
            submission.leases.insert(submission.leases.begin(), setupLease_);
            for (auto& r : setupRetained_)
                submission.retained.push_back(std::move(r));
            setupRetained_.clear();
            setupOpen_ = false;
        }
    }
    InFlight item;
    // After a device loss nothing is sent. The item still reaches the completion thread with
    // submitted false, so its handler gets false and its retained resources are released.
    if (!lost.load()) {
        {
            std::lock_guard lock(poolMutex_);
            if (!freeFences_.empty()) {
                item.fence = freeFences_.back();
                freeFences_.pop_back();
            }
        }
        if (item.fence == VK_NULL_HANDLE) {
            VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
            // Default flags create the fence unsignalled, as vkQueueSubmit needs.
            vkCreateFence(device, &fenceInfo, nullptr, &item.fence);
        }
        std::vector<VkCommandBuffer> buffers;
        for (const auto& lease : submission.leases)
            buffers.push_back(lease.commandBuffer);
        VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        info.waitSemaphoreCount = uint32_t(submission.waitSemaphores.size());
        info.pWaitSemaphores = submission.waitSemaphores.data();
        info.pWaitDstStageMask = submission.waitStages.data();
        info.commandBufferCount = uint32_t(buffers.size());
        info.pCommandBuffers = buffers.data();
        info.signalSemaphoreCount = uint32_t(submission.signalSemaphores.size());
        info.pSignalSemaphores = submission.signalSemaphores.data();
        const VkResult result = vkQueueSubmit(queue, 1, &info, item.fence);
        item.submitted = result == VK_SUCCESS;
        // Any other failure marks only this item as not submitted.
        if (result == VK_ERROR_DEVICE_LOST)
            lost.store(true);
    }
    item.submission = std::move(submission);
    {
        std::lock_guard lock(inFlightMutex_);
        inFlight_.push_back(std::move(item));
    }
    inFlightChanged_.notify_all();
}

bool DeviceContext::submitAndWait(Submission submission) {
    // On the completion thread, waiting for its own result would never end, so false is returned
    // at once.
    if (isCompletionThread())
        return false;
    auto done = std::make_shared<std::promise<bool>>();
    auto future = done->get_future();
    auto previous = std::move(submission.completed);
    // Any handler already set still runs, and runs before the waiting caller is released.
    submission.completed = [done, previous](bool ok) {
        if (previous)
            previous(ok);
        done->set_value(ok);
    };
    submit(std::move(submission));
    return future.get();
}

void DeviceContext::completionLoop(std::shared_ptr<std::atomic<bool>> destroyed) {
    for (;;) {
        InFlight item;
        {
            std::unique_lock lock(inFlightMutex_);
            // Sleeps until work arrives or a stop is requested; waking to an empty queue means
            // stop.
            inFlightChanged_.wait(lock, [&] { return stopping_ || !inFlight_.empty(); });
            if (inFlight_.empty())
                return;
            item = std::move(inFlight_.front());
            inFlight_.pop_front();
        }
        // Keeps the context alive while this item is handled (null only while it is being destroyed).
        auto self = weak_from_this().lock();
        // Items that were never submitted skip the wait and take the failure path.
        bool ok = item.submitted;
        if (ok) {
            // Waits without a timeout. Any failure is treated as device loss, which also stops
            // later submissions from reaching the queue.
            const VkResult result = vkWaitForFences(device, 1, &item.fence, VK_TRUE, UINT64_MAX);
            if (result != VK_SUCCESS) {
                ok = false;
                lost.store(true);
            }
        }
        // What the work used is released before anyone learns it completed.
        item.submission.retained.clear();
        if (item.submission.completed)
            item.submission.completed(ok);
        // Only after success are the pools, fence and upload chunks returned for reuse.
        if (ok) {
            for (auto& lease : item.submission.leases)
                recycle(lease);
            recycleFence(item.fence);
            releaseUploadChunks(item.submission.uploadChunks);
        } else {
            // After a loss nothing can be reused safely; the pools go with the device.
            vkDeviceWaitIdle(device);
            for (auto& lease : item.submission.leases)
                vkDestroyCommandPool(device, lease.pool, nullptr);
            if (item.fence != VK_NULL_HANDLE)
                vkDestroyFence(device, item.fence, nullptr);
        }
        // Releasing what the work used may drop the last reference to this context.
        item = InFlight{};
        self.reset();
        // Checked after self is released. If that release ran the destructor, the flag is now set
        // and the loop must not touch the context again.
        if (destroyed->load())
            return;
    }
}

} // namespace quorbel::gpu
