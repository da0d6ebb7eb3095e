#pragma once

// Everything of the GPU layer in one include.
#include "platform/gpu/BlitCommandEncoder.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/Library.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPass.h"
#include "platform/gpu/RenderPipeline.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/SwapchainSurface.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/Types.h"
