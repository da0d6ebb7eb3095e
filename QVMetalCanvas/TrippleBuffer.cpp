/*
 * Builds the frame gate's semaphore, counting maxInflightBuffers frames, and the shared quad index
 * buffer of six 16-bit indices.
 */
#include "QVMetalCanvas/TrippleBuffer.h"

#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"

#include <cstdint>

TrippleBuffer::Common::Common(quorbel::gpu::Device& device) {
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    quadIndexBuffer = device.makeBuffer(indices, sizeof(indices), 0);
}

TrippleBuffer::TrippleBuffer(quorbel::gpu::Device& device) : device(&device) {
    common = std::make_shared<Common>(device);
    // The body runs after the in-class initialiser, so the count here is 3.
    frameBoundarySemaphore = std::make_shared<quorbel::foundation::DispatchSemaphore>(maxInflightBuffers);
}
