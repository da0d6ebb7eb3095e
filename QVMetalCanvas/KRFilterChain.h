#pragma once

#include "QVMetalCanvas/KRFilter.h"
#include "QVMetalCanvas/KRTextureProvider.h"

#include <functional>
#include <memory>
#include <vector>

namespace quorbel::gpu {
class Texture;
}

class KRContext;

// Runs its filters in order over the texture of another provider and provides the result. GPU work happens
// only in frames in which some filter has a pending change; otherwise the last result is handed out, or
// the source texture while no result exists.
class KRFilterChain : public KRTextureProvider {
public:
    explicit KRFilterChain(KRContext* context);

    std::shared_ptr<quorbel::gpu::Texture> output;
    KRContext* context;
    std::vector<std::shared_ptr<KRFilter>> filters;
    std::shared_ptr<KRTextureProvider> textureProvider;

    std::shared_ptr<KRFilter> firstFilter() const { return filters.empty() ? nullptr : filters.front(); }
    void addFilter(const std::shared_ptr<KRFilter>& filter);
    // The filters the predicate accepts, in chain order. An exception from the predicate reaches the caller.
    std::vector<std::shared_ptr<KRFilter>>
    findFilters(const std::function<bool(const KRFilter&)>& predicate) const;

    void willRender() override;
    void render() override;
    std::shared_ptr<quorbel::gpu::Texture> provideTexture() override;

    // A read/write texture like the source texture, or null without one.
    std::shared_ptr<quorbel::gpu::Texture> makeOutput();

    // How many command buffers the chain has committed.
    size_t committedRenderCount() const { return commits_; }

private:
    size_t commits_ = 0;
};
