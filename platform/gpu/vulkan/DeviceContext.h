#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/vulkan/Resources.h"

namespace quorbel::gpu {

// Work handed to the queue: command buffers in order, what they use, and what to do once they are done.
struct Submission {
    std::vector<CommandLease> leases;
    std::vector<std::shared_ptr<const void>> retained;
    std::vector<std::shared_ptr<BufferResource>> uploadChunks;
    std::vector<VkSemaphore> waitSemaphores;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkSemaphore> signalSemaphores;
    // Runs on the completion thread; ok is false when the device was lost.
    std::function<void(bool ok)> completed;
};

// Everything of one Vulkan device shared by the public objects: handles, capabilities, shared layouts,
// caches, the queue with its completion thread. Resources keep it alive.
class DeviceContext : public std::enable_shared_from_this<DeviceContext> {
public:
    static std::shared_ptr<DeviceContext> create(const DeviceOptions& options);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    uint32_t subgroupSize = 1;
    bool rasterizationOrderAccess = false;
    bool swapchainSupported = false;
    bool validationEnabled = false;
    uint32_t sampleCountCap = 0;
    VkDeviceSize storageBufferAlignment = 16;

    PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;

    VkSampler fetchSampler = VK_NULL_HANDLE;
    VkSampler defaultSampler = VK_NULL_HANDLE;
    VkDescriptorSetLayout renderSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout computeSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout renderPipelineLayout = VK_NULL_HANDLE;
    VkPipelineLayout computePipelineLayout = VK_NULL_HANDLE;
    std::shared_ptr<ImageResource> dummyImage; // 1x1 transparent black, sampled and storage
    std::shared_ptr<BufferResource> dummyBuffer;

    std::atomic<uint64_t> validationMessages{0};
    std::mutex validationHandlerMutex;
    std::function<void(const std::string&)> validationHandler;
    std::atomic<bool> lost{false};

    uint32_t findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags preferred,
                            VkMemoryPropertyFlags required) const;
    // Allocates memory of a type that fits the requirements and has the required properties, preferring one
    // that also has the preferred ones; false when there is none or the allocation fails.
    bool allocateMemory(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags preferred,
                        VkMemoryPropertyFlags required, VkDeviceMemory& memory) const;
    std::shared_ptr<BufferResource> createBuffer(VkDeviceSize size, VkBufferUsageFlags usage);
    // Nil when the format, usage or sample count is not supported. The image is cleared to zero and in
    // GENERAL layout for every command buffer submitted afterwards.
    std::shared_ptr<ImageResource> createImage(VkFormat format, uint32_t width, uint32_t height,
                                               uint32_t levels, VkSampleCountFlagBits samples,
                                               VkImageUsageFlags usage);
    VkFormatFeatureFlags formatFeatures(VkFormat format) const;
    // A scratch image (contents undefined) from a small pool; it goes back to the pool when nobody holds
    // it any more, i.e. once the command buffers that used it have completed.
    std::shared_ptr<ImageResource> acquireScratchImage(VkFormat format, uint32_t width, uint32_t height,
                                                       VkSampleCountFlagBits samples,
                                                       VkImageUsageFlags usage);

    // Render passes with one colour attachment (also an input attachment when rasterization-order access
    // is on) and an optional resolve attachment. All with the same format and samples are compatible.
    VkRenderPass renderPass(VkFormat format, VkSampleCountFlagBits samples, bool clear, bool resolve);

    CommandLease acquireLease();
    // Resets a lease whose work has completed (or was never submitted) and keeps it for reuse.
    void recycle(CommandLease lease);
    std::shared_ptr<BufferResource> acquireUploadChunk(VkDeviceSize minimumSize);
    void releaseUploadChunks(std::vector<std::shared_ptr<BufferResource>>& chunks);

    // Records commands into the setup command buffer, which runs ahead of the next submission.
    void recordSetup(const std::function<void(VkCommandBuffer)>& record, std::shared_ptr<const void> retain);
    // Submits in call order (with any pending setup first). Must not be called from the completion thread
    // while holding resources it waits for.
    void submit(Submission submission);
    // Submits and blocks until the work has completed; not from the completion thread.
    bool submitAndWait(Submission submission);
    // Held around submit() plus anything that must follow it in queue order (presentation).
    std::recursive_mutex& queueMutex() { return queueMutex_; }

    void reportValidation(const std::string& message);
    bool isCompletionThread() const { return std::this_thread::get_id() == completionThreadId_.load(); }
    // Finishes the work in flight and ends the completion thread (a later submission starts it again).
    // Called when the Device goes, so that the context is never destroyed on its own completion thread,
    // and at process exit, before the driver tears down its own state.
    void stopCompletionThread();
    // Submits the setup commands still waiting for a submission and waits for them, so that the
    // resources they hold (and through them this context) are let go. Called when the Device goes.
    void flushSetup();

private:
    DeviceContext() = default;
    bool initialise(const DeviceOptions& options);
    bool createSharedObjects();
    void completionLoop(std::shared_ptr<std::atomic<bool>> destroyed);
    void recycleFence(VkFence fence);

    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;

    std::recursive_mutex queueMutex_;
    std::mutex setupMutex_;
    CommandLease setupLease_;
    bool setupOpen_ = false;
    std::vector<std::shared_ptr<const void>> setupRetained_;

    std::mutex poolMutex_;
    std::vector<CommandLease> freeLeases_;
    std::vector<VkFence> freeFences_;
    std::vector<std::shared_ptr<BufferResource>> freeUploadChunks_;

    std::mutex scratchMutex_;
    std::vector<std::shared_ptr<ImageResource>> scratchImages_;

    std::mutex renderPassMutex_;
    std::map<std::tuple<VkFormat, VkSampleCountFlagBits, bool, bool>, VkRenderPass> renderPasses_;

    struct InFlight {
        VkFence fence = VK_NULL_HANDLE;
        bool submitted = false;
        Submission submission;
    };
    std::mutex inFlightMutex_;
    std::condition_variable inFlightChanged_;
    std::deque<InFlight> inFlight_;
    bool stopping_ = false;
    std::mutex threadMutex_;
    std::thread completionThread_;
    std::atomic<std::thread::id> completionThreadId_{};
    void startCompletionThread();
    std::shared_ptr<std::atomic<bool>> destroyedFlag_;
};

} // namespace quorbel::gpu
