#include "platform/ui/Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Library.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPass.h"
#include "platform/gpu/RenderPipeline.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"
#include "platform/ui/text/GlyphAtlas.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

namespace {

constexpr int kMaxClips = 4;
enum Kind { kFill = 0, kTexture = 1, kCoverage = 2, kTemplate = 3, kShadow = 4 };

// Mirrors UIQuad in shaders/ui_quad_common.glsl (std430: vec4 members only).
struct GpuClip {
    float m[4];
    float tHalf[4];
    float radius[4];
};
struct GpuQuad {
    float xform[4];
    float translation[4];
    float color[4];
    float borderColor[4];
    float params[4];
    float uvRect[4];
    float flags[4];
    float maskM[4];
    float maskT[4];
    GpuClip clips[kMaxClips];
};
static_assert(sizeof(GpuQuad) == 336);

void setPremultiplied(float out[4], Color c, double alpha) {
    double a = c.a * alpha;
    out[0] = static_cast<float>(c.r * a);
    out[1] = static_cast<float>(c.g * a);
    out[2] = static_cast<float>(c.b * a);
    out[3] = static_cast<float>(a);
}

struct Clip {
    AffineTransform pixelToLocal; // target pixels -> clip-local points centred on the rectangle
    Size half;
    double radius;
};

struct Mask {
    std::shared_ptr<gpu::Texture> texture;
    AffineTransform pixelToUV;
};

} // namespace

struct Compositor::Impl {
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::CommandQueue> queue;
    // Indexed [reads a content texture][reads a shape mask]: the variants without texture reads spare a
    // software rasteriser two texture samples per pixel of every fill.
    std::shared_ptr<gpu::RenderPipelineState> pipelines[2][2];
    // Plain fills (one colour, square corners, no border, clip or mask) only work out their edge slack.
    std::shared_ptr<gpu::RenderPipelineState> plainPipeline;
    std::shared_ptr<gpu::SamplerState> sampler;

    struct ImageEntry {
        std::weak_ptr<const graphics::Image> image;
        std::shared_ptr<gpu::Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<const graphics::Image*, ImageEntry> images;
    struct MaskEntry {
        std::weak_ptr<const View> view;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        std::shared_ptr<gpu::Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<const View*, MaskEntry> masks;
    std::shared_ptr<gpu::Texture> atlasTexture;
    std::uint64_t atlasGeneration = ~0ull;
    std::uint64_t frame = 0;

    // Per frame: quads grouped by what they are drawn with, each group one draw.
    double scale = 1;
    struct Batch {
        std::shared_ptr<gpu::Texture> content;
        std::shared_ptr<gpu::Texture> mask;
        bool plain = false;
        std::vector<GpuQuad> quads;
        std::vector<Rect> pixelBounds; // of each quad, in target pixels
        Rect unionBounds;
        std::size_t first = 0; // in the frame's quad buffer
    };
    std::vector<Batch> batches;
    std::size_t quadCount = 0;

    std::shared_ptr<gpu::Texture> textureForImage(const std::shared_ptr<const graphics::Image>& image);
    std::shared_ptr<gpu::Texture> textureForMask(const View& view, double scale);
    std::shared_ptr<gpu::Texture> atlas();
    void emit(const GpuQuad& quad, const std::shared_ptr<gpu::Texture>& content,
              const std::shared_ptr<gpu::Texture>& mask);
    void drawView(const View& view, const AffineTransform& toPixels, double alpha, std::vector<Clip>& clips,
                  const Mask* mask);
    GpuQuad makeQuad(const AffineTransform& toPixels, const Rect& rect, int kind,
                     const std::vector<Clip>& clips, const Mask* mask) const;
};

namespace {

class QuadCanvas : public Canvas {
public:
    QuadCanvas(Compositor::Impl& impl, const AffineTransform& toPixels, double alpha,
               const std::vector<Clip>& clips, const Mask* mask)
        : impl_(impl), toPixels_(toPixels), alpha_(alpha), clips_(clips), mask_(mask) {}

    double scale() const override { return impl_.scale; }

    void fillRoundedRect(const Rect& rect, double cornerRadius, Color color) override {
        GpuQuad q = impl_.makeQuad(toPixels_, rect, kFill, clips_, mask_);
        setPremultiplied(q.color, color, alpha_);
        q.params[0] = static_cast<float>(cornerRadius);
        impl_.emit(q, nullptr, mask_ ? mask_->texture : nullptr);
    }

    void drawImage(const std::shared_ptr<const graphics::Image>& image, const Rect& rect,
                   std::optional<Color> tint, Rect source) override {
        auto texture = impl_.textureForImage(image);
        if (!texture)
            return;
        GpuQuad q = impl_.makeQuad(toPixels_, rect, tint ? kTemplate : kTexture, clips_, mask_);
        if (tint)
            setPremultiplied(q.color, *tint, alpha_);
        else
            std::fill(q.color, q.color + 4, static_cast<float>(alpha_));
        q.uvRect[0] = static_cast<float>(source.minX());
        q.uvRect[1] = static_cast<float>(source.minY());
        q.uvRect[2] = static_cast<float>(source.maxX());
        q.uvRect[3] = static_cast<float>(source.maxY());
        impl_.emit(q, texture, mask_ ? mask_->texture : nullptr);
    }

    void drawTexture(const std::shared_ptr<gpu::Texture>& texture, const Rect& rect) override {
        if (!texture)
            return;
        GpuQuad q = impl_.makeQuad(toPixels_, rect, kTexture, clips_, mask_);
        std::fill(q.color, q.color + 4, static_cast<float>(alpha_));
        q.uvRect[2] = q.uvRect[3] = 1;
        impl_.emit(q, texture, mask_ ? mask_->texture : nullptr);
    }

    void drawText(const TextLayout& layout, Point origin, Color color) override {
        auto& atlas = GlyphAtlas::shared();
        auto glyphs = layout.glyphQuads(atlas, impl_.scale);
        if (glyphs.empty())
            return;
        auto texture = impl_.atlas();
        if (!texture)
            return;
        double aw = atlas.width(), ah = atlas.height();
        for (const GlyphQuad& g : glyphs) {
            if (g.atlasRect.width <= 0 || g.atlasRect.height <= 0)
                continue;
            Rect r = g.screenRect.offsetBy(origin.x, origin.y);
            GpuQuad q = impl_.makeQuad(toPixels_, r, kCoverage, clips_, mask_);
            setPremultiplied(q.color, color, alpha_);
            q.uvRect[0] = static_cast<float>(g.atlasRect.x / aw);
            q.uvRect[1] = static_cast<float>(g.atlasRect.y / ah);
            q.uvRect[2] = static_cast<float>((g.atlasRect.x + g.atlasRect.width) / aw);
            q.uvRect[3] = static_cast<float>((g.atlasRect.y + g.atlasRect.height) / ah);
            impl_.emit(q, texture, mask_ ? mask_->texture : nullptr);
        }
    }

private:
    Compositor::Impl& impl_;
    AffineTransform toPixels_;
    double alpha_;
    const std::vector<Clip>& clips_;
    const Mask* mask_;
};

} // namespace

GpuQuad Compositor::Impl::makeQuad(const AffineTransform& toPixels, const Rect& rect, int kind,
                                   const std::vector<Clip>& clips, const Mask* mask) const {
    GpuQuad q{};
    // Local rectangle origin moved to (0,0).
    AffineTransform t = AffineTransform::translation(rect.origin.x, rect.origin.y).concatenating(toPixels);
    q.xform[0] = static_cast<float>(t.a);
    q.xform[1] = static_cast<float>(t.b);
    q.xform[2] = static_cast<float>(t.c);
    q.xform[3] = static_cast<float>(t.d);
    q.translation[0] = static_cast<float>(t.tx);
    q.translation[1] = static_cast<float>(t.ty);
    q.translation[2] = static_cast<float>(rect.size.width);
    q.translation[3] = static_cast<float>(rect.size.height);
    q.params[2] = static_cast<float>(kind);
    q.uvRect[2] = q.uvRect[3] = 1;
    // A pixel of slack for antialiased edges under any transform.
    double pointsPerPixel = 1 / std::max(1e-6, std::sqrt(std::fabs(t.a * t.d - t.b * t.c)));
    q.flags[2] = static_cast<float>(kind == kFill ? pointsPerPixel : 0);
    std::size_t first = clips.size() > kMaxClips ? clips.size() - kMaxClips : 0;
    int n = 0;
    for (std::size_t i = first; i < clips.size(); ++i, ++n) {
        const Clip& c = clips[i];
        GpuClip& g = q.clips[n];
        g.m[0] = static_cast<float>(c.pixelToLocal.a);
        g.m[1] = static_cast<float>(c.pixelToLocal.b);
        g.m[2] = static_cast<float>(c.pixelToLocal.c);
        g.m[3] = static_cast<float>(c.pixelToLocal.d);
        g.tHalf[0] = static_cast<float>(c.pixelToLocal.tx);
        g.tHalf[1] = static_cast<float>(c.pixelToLocal.ty);
        g.tHalf[2] = static_cast<float>(c.half.width);
        g.tHalf[3] = static_cast<float>(c.half.height);
        g.radius[0] = static_cast<float>(c.radius);
    }
    q.flags[0] = static_cast<float>(n);
    if (mask) {
        q.flags[1] = 1;
        q.maskM[0] = static_cast<float>(mask->pixelToUV.a);
        q.maskM[1] = static_cast<float>(mask->pixelToUV.b);
        q.maskM[2] = static_cast<float>(mask->pixelToUV.c);
        q.maskM[3] = static_cast<float>(mask->pixelToUV.d);
        q.maskT[0] = static_cast<float>(mask->pixelToUV.tx);
        q.maskT[1] = static_cast<float>(mask->pixelToUV.ty);
    }
    return q;
}

namespace {

// The target pixels a quad may touch: its rectangle with the antialiasing margin, transformed, one pixel
// wider all round.
Rect pixelBoundsOf(const GpuQuad& q) {
    const float margin = q.flags[2];
    const float x0 = -margin, y0 = -margin, x1 = q.translation[2] + margin, y1 = q.translation[3] + margin;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        const double px = q.xform[0] * x + q.xform[2] * y + q.translation[0];
        const double py = q.xform[1] * x + q.xform[3] * y + q.translation[1];
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    return {minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

} // namespace

void Compositor::Impl::emit(const GpuQuad& quad, const std::shared_ptr<gpu::Texture>& content,
                            const std::shared_ptr<gpu::Texture>& mask) {
    const bool fill = static_cast<int>(quad.params[2]) == kFill;
    const bool plain = fill && !content && !mask && quad.params[0] == 0 && quad.params[1] == 0 &&
                       quad.flags[0] == 0 && quad.flags[1] == 0;
    const Rect bounds = pixelBoundsOf(quad);
    auto sameKind = [&](const Batch& b) {
        return b.content == content && b.mask == mask && b.plain == plain;
    };
    // A quad may join an earlier batch of its kind when nothing drawn after that batch touches its pixels:
    // they still see the same blends in the same order, with fewer draws and switches between shaders.
    Batch* target = nullptr;
    constexpr std::size_t kMostQuadsChecked = 1024;
    std::size_t checked = 0;
    for (auto b = batches.rbegin(); b != batches.rend() && checked < kMostQuadsChecked; ++b) {
        if (sameKind(*b)) {
            target = &*b;
            break;
        }
        if (!overlaps(b->unionBounds, bounds))
            continue;
        checked += b->pixelBounds.size();
        if (std::any_of(b->pixelBounds.begin(), b->pixelBounds.end(),
                        [&](const Rect& r) { return overlaps(r, bounds); }))
            break;
    }
    // A fill does not sample its content texture, so it can join a batch of any content texture.
    if (!target && !batches.empty() && !content && fill && !batches.back().plain &&
        batches.back().mask == mask)
        target = &batches.back();
    if (!target) {
        batches.push_back({content, mask, plain, {}, {}, bounds, 0});
        target = &batches.back();
    }
    target->quads.push_back(quad);
    target->pixelBounds.push_back(bounds);
    target->unionBounds = target->unionBounds.unionWith(bounds);
    ++quadCount;
}

void Compositor::Impl::drawView(const View& view, const AffineTransform& parentToPixels, double parentAlpha,
                                std::vector<Clip>& clips, const Mask* mask) {
    if (view.isHidden())
        return;
    double alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0.001)
        return;
    AffineTransform toPixels = view.presentationTransformToSuperview().concatenating(parentToPixels);
    if (!toPixels.isInvertible())
        return;
    Rect bounds = view.presentationBounds();
    double radius = view.presentationCornerRadius();

    double shadowOpacity = view.presentationShadowOpacity();
    if (shadowOpacity > 0) {
        Size offset = view.shadowOffset();
        double blur = std::max(view.shadowRadius(), 0.5);
        Rect r = bounds.offsetBy(offset.width, offset.height);
        GpuQuad q = makeQuad(toPixels, r, kShadow, clips, mask);
        setPremultiplied(q.color, view.shadowColor(), alpha * shadowOpacity);
        q.params[0] = static_cast<float>(radius);
        q.params[3] = static_cast<float>(blur);
        q.flags[2] = static_cast<float>(blur * 2);
        emit(q, nullptr, mask ? mask->texture : nullptr);
    }

    // The view's own shape mask applies to its background, content and subviews.
    Mask ownMask;
    const Mask* activeMask = mask;
    if (view.maskPath()) {
        if (auto texture = textureForMask(view, scale)) {
            AffineTransform boundsToUV =
                AffineTransform::translation(-bounds.origin.x, -bounds.origin.y)
                    .concatenating(AffineTransform::scale(1 / std::max(bounds.size.width, 1e-6),
                                                          1 / std::max(bounds.size.height, 1e-6)));
            ownMask = {texture, toPixels.inverted().concatenating(boundsToUV)};
            activeMask = &ownMask;
        }
    }

    auto background = view.presentationBackgroundColor();
    double borderWidth = view.presentationBorderWidth();
    if (background && background->a > 0) {
        GpuQuad q = makeQuad(toPixels, bounds, kFill, clips, activeMask);
        setPremultiplied(q.color, *background, alpha);
        q.params[0] = static_cast<float>(radius);
        emit(q, nullptr, activeMask ? activeMask->texture : nullptr);
    }

    bool clipsSubviews = view.clipsToBounds();
    if (clipsSubviews) {
        AffineTransform pixelToLocal = toPixels.inverted().concatenating(AffineTransform::translation(
            -(bounds.origin.x + bounds.size.width / 2), -(bounds.origin.y + bounds.size.height / 2)));
        clips.push_back({pixelToLocal, {bounds.size.width / 2, bounds.size.height / 2}, radius});
    }
    {
        QuadCanvas canvas(*this, toPixels, alpha, clips, activeMask);
        view.drawContent(canvas);
    }
    // Subviews are drawn in the view's bounds coordinates.
    for (const auto& sub : view.subviews())
        drawView(*sub, toPixels, alpha, clips, activeMask);
    if (clipsSubviews)
        clips.pop_back();

    // The border lies above the content and the subviews.
    if (borderWidth > 0) {
        Color bc = view.presentationBorderColor();
        if (bc.a > 0) {
            GpuQuad q = makeQuad(toPixels, bounds, kFill, clips, activeMask);
            setPremultiplied(q.borderColor, bc, alpha);
            q.params[0] = static_cast<float>(radius);
            q.params[1] = static_cast<float>(borderWidth);
            emit(q, nullptr, activeMask ? activeMask->texture : nullptr);
        }
    }
}

std::shared_ptr<gpu::Texture>
Compositor::Impl::textureForImage(const std::shared_ptr<const graphics::Image>& image) {
    if (!image)
        return nullptr;
    auto it = images.find(image.get());
    if (it != images.end() && it->second.image.lock() == image) {
        it->second.lastUsed = frame;
        return it->second.texture;
    }
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::rgba8Unorm,
                                                            static_cast<size_t>(image->width()),
                                                            static_cast<size_t>(image->height()), false);
    desc.usage = gpu::TextureUsage::shaderRead;
    auto texture = device->makeTexture(desc);
    if (!texture)
        return nullptr;
    texture->replace(
        gpu::Region::make2D(0, 0, static_cast<size_t>(image->width()), static_cast<size_t>(image->height())),
        0, image->pixels().data(), image->bytesPerRow());
    images[image.get()] = {image, texture, frame};
    return texture;
}

std::shared_ptr<gpu::Texture> Compositor::Impl::textureForMask(const View& view, double pixelScale) {
    Rect b = view.presentationBounds();
    int w = std::clamp(static_cast<int>(std::ceil(b.size.width * pixelScale)), 1, 4096);
    int h = std::clamp(static_cast<int>(std::ceil(b.size.height * pixelScale)), 1, 4096);
    auto& entry = masks[&view];
    if (entry.texture && entry.view.lock().get() == &view && entry.revision == view.maskRevision() &&
        entry.width == w && entry.height == h) {
        entry.lastUsed = frame;
        return entry.texture;
    }
    BezierPath path = view.maskPath()->applying(AffineTransform::translation(-b.origin.x, -b.origin.y));
    auto coverage = Compositor::rasterizePath(path, w, h, pixelScale);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        std::memset(&rgba[i * 4], coverage[i], 4);
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(
        gpu::PixelFormat::rgba8Unorm, static_cast<size_t>(w), static_cast<size_t>(h), false);
    auto texture = device->makeTexture(desc);
    if (!texture)
        return nullptr;
    texture->replace(gpu::Region::make2D(0, 0, static_cast<size_t>(w), static_cast<size_t>(h)), 0,
                     rgba.data(), static_cast<size_t>(w) * 4);
    entry = {view.weak_from_this(), view.maskRevision(), w, h, texture, frame};
    return texture;
}

std::shared_ptr<gpu::Texture> Compositor::Impl::atlas() {
    auto& atlas = GlyphAtlas::shared();
    bool sizeChanged = !atlasTexture || atlasTexture->width() != static_cast<size_t>(atlas.width()) ||
                       atlasTexture->height() != static_cast<size_t>(atlas.height());
    if (sizeChanged) {
        auto desc = gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::r8Unorm,
                                                                static_cast<size_t>(atlas.width()),
                                                                static_cast<size_t>(atlas.height()), false);
        atlasTexture = device->makeTexture(desc);
    }
    if (!atlasTexture)
        return nullptr;
    if (sizeChanged || atlas.isDirty()) {
        atlasTexture->replace(gpu::Region::make2D(0, 0, static_cast<size_t>(atlas.width()),
                                                  static_cast<size_t>(atlas.height())),
                              0, atlas.pixels().data(), static_cast<size_t>(atlas.width()));
        atlas.clearDirty();
    }
    return atlasTexture;
}

std::unique_ptr<Compositor> Compositor::make(std::shared_ptr<gpu::Device> device) {
    if (!device)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->queue = device->makeCommandQueue();
    auto library = device->makeDefaultLibrary();
    if (!impl->queue || !library)
        return nullptr;
    // Premultiplied source-over, like every layer the compositor draws.
    auto makePipeline = [&](const char* fragmentFunction) {
        gpu::RenderPipelineDescriptor desc;
        desc.vertexFunction = library->makeFunction("ui_quad_vertex");
        desc.fragmentFunction = library->makeFunction(fragmentFunction);
        desc.label = fragmentFunction;
        auto& color = desc.colorAttachments[0];
        color.pixelFormat = gpu::PixelFormat::bgra8Unorm;
        color.isBlendingEnabled = true;
        color.sourceRGBBlendFactor = gpu::BlendFactor::one;
        color.sourceAlphaBlendFactor = gpu::BlendFactor::one;
        color.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
        color.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
        return device->makeRenderPipelineState(desc);
    };
    const char* fragmentFunctions[2][2] = {{"ui_quad_fragment_shape", "ui_quad_fragment_shape_mask"},
                                           {"ui_quad_fragment_content", "ui_quad_fragment"}};
    for (int content = 0; content < 2; ++content) {
        for (int mask = 0; mask < 2; ++mask) {
            impl->pipelines[content][mask] = makePipeline(fragmentFunctions[content][mask]);
            if (!impl->pipelines[content][mask])
                return nullptr;
        }
    }
    impl->plainPipeline = makePipeline("ui_quad_fragment_plain");
    gpu::SamplerDescriptor sd;
    sd.minFilter = gpu::SamplerMinMagFilter::linear;
    sd.magFilter = gpu::SamplerMinMagFilter::linear;
    impl->sampler = device->makeSamplerState(sd);
    if (!impl->sampler || !impl->plainPipeline)
        return nullptr;
    return std::unique_ptr<Compositor>(new Compositor(std::move(impl)));
}

Compositor::Compositor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    device_ = impl_->device;
    queue_ = impl_->queue;
}

Compositor::~Compositor() = default;

std::shared_ptr<gpu::CommandBuffer> Compositor::encodeFrame(const View& root,
                                                            const std::shared_ptr<gpu::Texture>& target,
                                                            double scale, Color clear) {
    Impl& s = *impl_;
    ++s.frame;
    s.scale = scale;
    s.batches.clear();
    s.quadCount = 0;
    std::vector<Clip> clips;
    // The root is drawn in its own bounds: its frame origin is the target's top-left corner.
    AffineTransform rootToPixels =
        AffineTransform::translation(-root.bounds().origin.x, -root.bounds().origin.y)
            .concatenating(AffineTransform::scale(scale));
    double rootAlpha = root.presentationAlpha();
    if (!root.isHidden()) {
        if (auto bg = root.presentationBackgroundColor(); bg && bg->a > 0) {
            GpuQuad q = s.makeQuad(rootToPixels, root.bounds(), kFill, clips, nullptr);
            setPremultiplied(q.color, *bg, rootAlpha);
            s.emit(q, nullptr, nullptr);
        }
        QuadCanvas canvas(s, rootToPixels, rootAlpha, clips, nullptr);
        root.drawContent(canvas);
        for (const auto& sub : root.subviews())
            s.drawView(*sub, rootToPixels, rootAlpha, clips, nullptr);
    }

    auto commandBuffer = s.queue->makeCommandBuffer();
    if (!commandBuffer)
        return nullptr;
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    pass.colorAttachments[0].clearColor = {clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a};
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    if (!encoder)
        return nullptr;
    stats_ = {s.quadCount, 0};
    if (s.quadCount > 0) {
        std::vector<GpuQuad> quads;
        quads.reserve(s.quadCount);
        for (auto& batch : s.batches) {
            batch.first = quads.size();
            quads.insert(quads.end(), batch.quads.begin(), batch.quads.end());
        }
        auto buffer = device_->makeBuffer(quads.data(), quads.size() * sizeof(GpuQuad));
        float targetSize[4] = {static_cast<float>(target->width()), static_cast<float>(target->height()), 0,
                               0};
        encoder->setVertexBuffer(buffer, 0, 0);
        encoder->setVertexBytes(targetSize, sizeof(targetSize), 1);
        encoder->setFragmentBuffer(buffer, 0, 0);
        encoder->setFragmentSamplerState(s.sampler, 0);
        gpu::RenderPipelineState* current = nullptr;
        for (const auto& batch : s.batches) {
            const auto& pipeline =
                batch.plain ? s.plainPipeline : s.pipelines[batch.content != nullptr][batch.mask != nullptr];
            if (pipeline.get() != current) {
                encoder->setRenderPipelineState(pipeline);
                current = pipeline.get();
            }
            encoder->setFragmentTexture(batch.content, 0);
            encoder->setFragmentTexture(batch.mask, 1);
            encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, batch.quads.size(), batch.first);
            ++stats_.drawCalls;
        }
    }
    encoder->endEncoding();

    // Drop textures of images and masks nobody drew for a while.
    std::erase_if(s.images, [&](const auto& kv) {
        return kv.second.image.expired() || s.frame - kv.second.lastUsed > 120;
    });
    std::erase_if(s.masks, [&](const auto& kv) {
        return kv.second.view.expired() || s.frame - kv.second.lastUsed > 120;
    });
    return commandBuffer;
}

std::vector<std::uint8_t> Compositor::rasterizePath(const BezierPath& path, int width, int height,
                                                    double scale) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    if (width <= 0 || height <= 0)
        return out;
    constexpr int kSub = 4;
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    for (const auto& poly : path.flattened(0.1 / std::max(scale, 1e-6))) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            Point a = poly[i] * scale, b = poly[(i + 1) % poly.size()] * scale;
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
        }
    }
    std::vector<std::pair<double, int>> crossings;
    for (int y = 0; y < height; ++y) {
        std::vector<int> rowCount(static_cast<std::size_t>(width), 0);
        for (int sy = 0; sy < kSub; ++sy) {
            double sampleY = y + (sy + 0.5) / kSub;
            crossings.clear();
            for (const Edge& e : edges) {
                if (sampleY < e.y0 || sampleY >= e.y1)
                    continue;
                double t = (sampleY - e.y0) / (e.y1 - e.y0);
                crossings.push_back({e.x0 + (e.x1 - e.x0) * t, e.dir});
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i < crossings.size(); ++i) {
                winding += crossings[i].second;
                if (winding == 0 || i + 1 >= crossings.size())
                    continue;
                double xa = crossings[i].first, xb = crossings[i + 1].first;
                // Sub-samples whose centres fall in [xa, xb).
                int s0 = std::max(0, static_cast<int>(std::ceil(xa * kSub - 0.5)));
                int s1 = std::min(width * kSub, static_cast<int>(std::ceil(xb * kSub - 0.5)));
                for (int sx = s0; sx < s1; ++sx)
                    ++rowCount[static_cast<std::size_t>(sx / kSub)];
            }
        }
        for (int x = 0; x < width; ++x) {
            out[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(
                std::min(255, rowCount[static_cast<std::size_t>(x)] * 255 / (kSub * kSub)));
        }
    }
    return out;
}

} // namespace quorbel::ui
