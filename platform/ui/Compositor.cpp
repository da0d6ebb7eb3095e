/*
 * Turns a view tree into one encoded render pass per frame. drawView walks the tree using
 * presentation values, and turns shadows, backgrounds, canvas drawing, subviews and borders into
 * 336-byte quads. Each quad carries its pixel transform, colour, up to four rounded-rectangle
 * clips and an optional mask. emit sorts each quad into a batch with the same variant, content
 * texture and mask, moving it earlier only past batches it does not overlap, so blending order is
 * kept. encodeFrame lays the batches out consecutively in one buffer and issues one draw per
 * batch. Image textures, mask textures and the glyph atlas texture are cached across frames, and
 * image and mask entries unused for more than 120 frames are dropped.
 */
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

// makeQuad keeps only the innermost kMaxClips entries of the clip stack in a quad.
constexpr int kMaxClips = 4;
// Stored as a float in params[2]; emit reads it back to choose the variant.
enum Kind { kFill = 0, kTexture = 1, kCoverage = 2, kTemplate = 3, kShadow = 4 };

// Mirrors UIQuad in shaders/ui_quad_common.glsl (std430: vec4 members only).
struct GpuClip {
    float m[4];
    float tHalf[4];
    float radius[4];
};
// Fields as this file fills them: translation holds tx, ty, width and height; params holds radius,
// border width, kind and blur; flags holds clip count, mask on, edge margin and frame inset;
// uvRect holds the source's min and max corners.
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
// Nine 16-byte fields plus four 48-byte clips give 144 + 192 = 336.
static_assert(sizeof(GpuQuad) == 336);

// Multiplies rgb by the combined alpha: Color(1, 0.5, 0, 0.8) at alpha 0.5 gives (0.4, 0.2, 0,
// 0.4).
void setPremultiplied(float out[4], Color c, double alpha) {
    double a = c.a * alpha;
    out[0] = static_cast<float>(c.r * a);
    out[1] = static_cast<float>(c.g * a);
    out[2] = static_cast<float>(c.b * a);
    out[3] = static_cast<float>(a);
}

// The fragment variants, one per kind of quad; plain fills have no mask variant. A frame is a border whose
// fill is clear, drawn as a ring that leaves out the inside it would not change.
enum Variant { kPlain = 0, kFillVariant, kBorder, kFrame, kShadowVariant, kContent, kVariantCount };
// Indexed by variant, then by masked. kBorder and kFrame share functions and differ only in vertex
// count when drawn. The null masked slot of kPlain makes pipeline() return an empty state; emit
// only chooses kPlain for unmasked quads.
constexpr const char* kFragmentFunctions[kVariantCount][2] = {
    {"ui_quad_fragment_plain", nullptr},
    {"ui_quad_fragment_fill", "ui_quad_fragment_fill_mask"},
    {"ui_quad_fragment_border", "ui_quad_fragment_border_mask"},
    {"ui_quad_fragment_border", "ui_quad_fragment_border_mask"},
    {"ui_quad_fragment_shadow", "ui_quad_fragment_shadow_mask"},
    {"ui_quad_fragment_content", "ui_quad_fragment_content_mask"},
};
// A quad is a strip of 4 vertices, a frame a strip of 10 around its ring.
constexpr std::size_t kQuadVertices = 4;
constexpr std::size_t kFrameVertices = 10;

// Target pixel bounds of a quad, a hair larger than its triangles so that rounding never hides an overlap.
struct Box {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    // The comparisons are strict, so boxes that only touch along an edge do not overlap.
    bool intersects(const Box& o) const {
        return minX < o.maxX && o.minX < maxX && minY < o.maxY && o.minY < maxY;
    }
    Box united(const Box& o) const {
        return {std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX),
                std::max(maxY, o.maxY)};
    }
};
// A batch's member boxes are also united in runs of 16, so overlaps() can skip whole runs. emit
// looks back over at most the newest 32 batches.
constexpr std::size_t kGroupSize = 16;
constexpr std::size_t kMaxLookBack = 32;

// Maps the four corners of the quad's rectangle, each widened by the margin in flags[2], and takes
// their extent. Under a rotation the result is the axis-aligned hull of the turned rectangle.
Box pixelBounds(const GpuQuad& q) {
    const float margin = q.flags[2];
    const float x[2] = {-margin, q.translation[2] + margin};
    const float y[2] = {-margin, q.translation[3] + margin};
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (float lx : x) {
        for (float ly : y) {
            const float px = q.xform[0] * lx + q.xform[2] * ly + q.translation[0];
            const float py = q.xform[1] * lx + q.xform[3] * ly + q.translation[1];
            box = box.united({px, py, px, py});
        }
    }
    constexpr float kSlack = 1.0f / 64;
    return {box.minX - kSlack, box.minY - kSlack, box.maxX + kSlack, box.maxY + kSlack};
}

struct Clip {
    AffineTransform pixelToLocal; // target pixels -> clip-local points centred on the rectangle
    // Half the bounds size, which pairs with pixelToLocal's origin at the bounds' centre.
    Size half;
    double radius;
};

struct Mask {
    std::shared_ptr<gpu::Texture> texture;
    // Maps target pixels to 0...1 across the masking view's bounds.
    AffineTransform pixelToUV;
};

} // namespace

// Holds the GPU objects, the caches and the per-frame quad and batch state. QuadCanvas and
// drawView call into it to build and emit quads, and encodeFrame turns its batches into draws.
struct Compositor::Impl {
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::CommandQueue> queue;
    std::shared_ptr<gpu::Library> library;
    // One fragment variant per kind of quad and shape mask, built when first drawn.
    std::shared_ptr<gpu::RenderPipelineState> pipelines[kVariantCount][2];
    std::shared_ptr<gpu::SamplerState> sampler;

    struct ImageEntry {
        // The weak pointer tells a live image apart from a different image that later gets the
        // same address; a cache hit requires lock() to return the same pointer.
        std::weak_ptr<const graphics::Image> image;
        std::shared_ptr<gpu::Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<const graphics::Image*, ImageEntry> images;
    struct MaskEntry {
        std::weak_ptr<const View> view;
        // The texture is rebuilt when this value no longer matches the view's mask revision, or
        // when the pixel size changes.
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        std::shared_ptr<gpu::Texture> texture;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<const View*, MaskEntry> masks;
    std::shared_ptr<gpu::Texture> atlasTexture;
    std::uint64_t atlasRevision = 0; // of the pixels atlasTexture holds
    // Counts encodeFrame calls; cache entries store it as lastUsed so they can age out.
    std::uint64_t frame = 0;

    // Per frame: the quads in the order the views drew them, and the batches they are drawn in. A quad joins
    // the earliest batch of its kind it can be moved back to without passing a quad it overlaps, so the
    // result is the same as drawing every quad in order.
    double scale = 1;
    float targetWidth = 0, targetHeight = 0;
    // Premultiplied: the frame's clear colour, or that of an opaque fill over the whole target, which hides
    // everything drawn before it and so replaces it.
    float clearColor[4] = {0, 0, 0, 0};
    std::size_t logicalQuads = 0; // every quad the views drew, hidden ones included
    std::vector<GpuQuad> quads;
    // One draw call: every member shares the variant, content texture and mask.
    struct Batch {
        Variant variant = kPlain;
        std::shared_ptr<gpu::Texture> content;
        std::shared_ptr<gpu::Texture> mask;
        std::vector<std::uint32_t> members; // indices into quads, in drawing order
        std::vector<Box> boxes;             // the members' pixel bounds
        std::vector<Box> groups;            // the bounds of each kGroupSize consecutive members
        Box bounds;

        bool overlaps(const Box& box) const;
        void add(std::uint32_t quad, const Box& box);
    };
    std::vector<Batch> batches;
    // Batches past batchCount stay allocated across frames so their vectors keep their capacity.
    // emit clears a slot's vectors when it reuses it.
    std::size_t batchCount = 0;
    // Scratch list of quads copied in batch order, reused every frame.
    std::vector<GpuQuad> ordered;

    const std::shared_ptr<gpu::RenderPipelineState>& pipeline(Variant variant, bool masked);
    bool coversTarget(const GpuQuad& quad) const;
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

// The Canvas given to each view's drawContent. Every call becomes one or more quads using the
// view's pixel transform, its accumulated alpha, the clip stack as it stands and the active mask.
class QuadCanvas : public Canvas {
public:
    QuadCanvas(Compositor::Impl& impl, const AffineTransform& toPixels, double alpha,
               const std::vector<Clip>& clips, const Mask* mask)
        : impl_(impl), toPixels_(toPixels), alpha_(alpha), clips_(clips), mask_(mask) {}

    double scale() const override { return impl_.scale; }

    // A kFill quad with a radius and no border; emit picks the plain or the fill variant from
    // that.
    void fillRoundedRect(const Rect& rect, double cornerRadius, Color color) override {
        GpuQuad q = impl_.makeQuad(toPixels_, rect, kFill, clips_, mask_);
        setPremultiplied(q.color, color, alpha_);
        q.params[0] = static_cast<float>(cornerRadius);
        impl_.emit(q, nullptr, mask_ ? mask_->texture : nullptr);
    }

    void drawImage(const std::shared_ptr<const graphics::Image>& image, const Rect& rect,
                   std::optional<Color> tint, Rect source) override {
        // A null image or a failed upload draws nothing.
        auto texture = impl_.textureForImage(image);
        if (!texture)
            return;
        GpuQuad q = impl_.makeQuad(toPixels_, rect, tint ? kTemplate : kTexture, clips_, mask_);
        // A template image takes the tint's premultiplied colour. A plain image gets the view's
        // alpha in all four channels, a uniform factor on what the texture holds.
        if (tint)
            setPremultiplied(q.color, *tint, alpha_);
        else
            std::fill(q.color, q.color + 4, static_cast<float>(alpha_));
        // uvRect holds the source's min and max corners, not its origin and size.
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

    void drawText(const TextLayout& layout, Point origin, Color color, const Rect& clip) override {
        auto& atlas = GlyphAtlas::shared();
        // The clip is moved into layout coordinates, with the origin at the text's top-left
        // corner, so the layout can skip glyphs outside it.
        auto glyphs = layout.glyphQuads(atlas, impl_.scale, clip.offsetBy(-origin.x, -origin.y));
        if (glyphs.empty())
            return;
        // The atlas is fetched after glyphQuads has run, so a revision change made by that call is
        // uploaded before the quads use it.
        auto texture = impl_.atlas();
        if (!texture)
            return;
        double aw = atlas.width(), ah = atlas.height();
        for (const GlyphQuad& g : glyphs) {
            // A glyph with an empty atlas rect makes no quad.
            if (g.atlasRect.width <= 0 || g.atlasRect.height <= 0)
                continue;
            const Rect whole = g.screenRect.offsetBy(origin.x, origin.y);
            // Glyphs are cut to the clip, and the uvs of the cut part scale in proportion. A glyph
            // 10 points wide cut 4 points from its left starts sampling 0.4 of the way across its
            // atlas rect.
            const Rect r = whole.intersection(clip);
            if (r.size.width <= 0 || r.size.height <= 0)
                continue;
            GpuQuad q = impl_.makeQuad(toPixels_, r, kCoverage, clips_, mask_);
            setPremultiplied(q.color, color, alpha_);
            // The part of the glyph inside the clip samples the same part of its atlas rect.
            auto u = [&](double x) {
                return (g.atlasRect.x + (x - whole.minX()) / whole.size.width * g.atlasRect.width) / aw;
            };
            auto v = [&](double y) {
                return (g.atlasRect.y + (y - whole.minY()) / whole.size.height * g.atlasRect.height) / ah;
            };
            q.uvRect[0] = static_cast<float>(u(r.minX()));
            q.uvRect[1] = static_cast<float>(v(r.minY()));
            q.uvRect[2] = static_cast<float>(u(r.maxX()));
            q.uvRect[3] = static_cast<float>(v(r.maxY()));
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

// The transform maps the rect's local (0,0)-(w,h) to pixels, and the rect's size goes in
// translation[2..3]. uv defaults to the whole texture, and the innermost clips and the mask's
// pixel-to-UV map are copied in. Everything else is zero.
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
    // Fills measure their antialiased edges in points per target pixel, the longer of the two local axes'
    // steps across one pixel, and reach that far beyond their rectangle.
    double det = std::max(1e-12, std::fabs(t.a * t.d - t.b * t.c));
    double pointsPerPixel = std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d)) / det;
    // Only fills grow by this margin. drawView widens shadows by twice their blur instead, and
    // other kinds keep their exact rectangle.
    q.flags[2] = static_cast<float>(kind == kFill ? pointsPerPixel : 0);
    // With six clips on the stack, first is 2 and clips 2 to 5, the innermost four, are written.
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
    // The clip count and mask flag let emit recognise quads the plain variant can draw.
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

// Tests the whole batch first, then each run of 16, then single members, so a quad far from a
// large batch costs one test.
bool Compositor::Impl::Batch::overlaps(const Box& box) const {
    if (!bounds.intersects(box))
        return false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].intersects(box))
            continue;
        const std::size_t end = std::min(boxes.size(), (g + 1) * kGroupSize);
        for (std::size_t i = g * kGroupSize; i < end; ++i) {
            if (boxes[i].intersects(box))
                return true;
        }
    }
    return false;
}

// A new run opens at members 0, 16, 32 and so on; the other members widen the last run.
void Compositor::Impl::Batch::add(std::uint32_t quad, const Box& box) {
    bounds = members.empty() ? box : bounds.united(box);
    if (members.size() % kGroupSize == 0)
        groups.push_back(box);
    else
        groups.back() = groups.back().united(box);
    members.push_back(quad);
    boxes.push_back(box);
}

// Counts the quad even if it is later discarded, chooses its variant, may turn it into the clear
// colour, and otherwise appends it to quads and to a batch.
void Compositor::Impl::emit(const GpuQuad& quad, const std::shared_ptr<gpu::Texture>& content,
                            const std::shared_ptr<gpu::Texture>& mask) {
    ++logicalQuads;
    GpuQuad q = quad;
    const int kind = static_cast<int>(q.params[2]);
    Variant variant = kContent;
    // Every non-fill kind other than shadows keeps kContent.
    if (kind == kShadow) {
        variant = kShadowVariant;
    } else if (kind == kFill) {
        const float radius = q.params[0], borderWidth = q.params[1];
        const bool clear = q.color[0] == 0 && q.color[1] == 0 && q.color[2] == 0 && q.color[3] == 0;
        // Plain means an unmasked, unclipped, square-cornered fill with no border.
        if (!mask && radius == 0 && borderWidth == 0 && q.flags[0] == 0 && q.flags[1] == 0) {
            variant = kPlain;
            // An opaque plain fill over the whole target becomes the clear colour. It discards
            // every quad and batch so far, because nothing before it would show, and releases
            // their textures. logicalQuads still counts the discarded quads.
            if (q.color[3] == 1 && coversTarget(q)) {
                std::copy(q.color, q.color + 4, clearColor);
                quads.clear();
                for (std::size_t i = 0; i < batchCount; ++i)
                    batches[i].content = batches[i].mask = nullptr;
                batchCount = 0;
                return;
            }
        } else if (borderWidth > 0) {
            variant = kBorder;
            // Inside the ring a clear fill's border quad adds nothing: one pixel's antialiasing and one of
            // slack past the inner edge are enough.
            const double inset = std::max<double>(borderWidth, radius) + 2.0 * q.flags[2];
            if (clear && 2 * inset < std::min(q.translation[2], q.translation[3])) {
                variant = kFrame;
                // flags[3] carries the inset to the frame variant.
                q.flags[3] = static_cast<float>(inset);
            }
        } else {
            variant = kFillVariant;
        }
    }
    const Box box = pixelBounds(q);
    const auto index = static_cast<std::uint32_t>(quads.size());
    quads.push_back(q);

    // Move back past every batch the quad does not overlap; join the earliest of its kind on the way. A
    // screen of many small batches stops looking after a few dozen, which only costs a draw.
    Batch* target = nullptr;
    // With 40 batches the walk covers indices 39 down to 8.
    const std::size_t stop = batchCount > kMaxLookBack ? batchCount - kMaxLookBack : 0;
    for (std::size_t i = batchCount; i-- > stop;) {
        Batch& b = batches[i];
        if (b.variant == variant && b.content == content && b.mask == mask)
            target = &b;
        if (b.overlaps(box))
            break;
    }
    // With no match, the quad opens a batch at the end. A reused slot has its vectors cleared but
    // keeps their capacity.
    if (!target) {
        if (batchCount == batches.size())
            batches.emplace_back();
        target = &batches[batchCount++];
        target->variant = variant;
        target->content = content;
        target->mask = mask;
        target->members.clear();
        target->boxes.clear();
        target->groups.clear();
    }
    target->add(index, box);
}

// Whether an axis-aligned quad's rectangle holds every pixel of the target.
bool Compositor::Impl::coversTarget(const GpuQuad& q) const {
    // Any rotation or shear returns false. Flips still count, since the min and max of each pair
    // of edges are compared.
    if (q.xform[1] != 0 || q.xform[2] != 0)
        return false;
    // The rect's pixel edges: x0 is the transformed origin, and x1 adds the width times the x
    // scale, which is negative when flipped.
    const float x0 = q.translation[0], x1 = x0 + q.xform[0] * q.translation[2];
    const float y0 = q.translation[1], y1 = y0 + q.xform[3] * q.translation[3];
    return std::min(x0, x1) <= 0 && std::max(x0, x1) >= targetWidth && std::min(y0, y1) <= 0 &&
           std::max(y0, y1) >= targetHeight;
}

// Built on first use and cached per variant and masked flag. A slot with no fragment function
// returns its empty state without building, and a failed build stays null and is tried again on
// the next call.
const std::shared_ptr<gpu::RenderPipelineState>& Compositor::Impl::pipeline(Variant variant, bool masked) {
    auto& state = pipelines[variant][masked];
    const char* fragmentFunction = kFragmentFunctions[variant][masked];
    if (state || !fragmentFunction)
        return state;
    // Premultiplied source-over, like every layer the compositor draws.
    gpu::RenderPipelineDescriptor desc;
    desc.vertexFunction = library->makeFunction("ui_quad_vertex");
    desc.fragmentFunction = library->makeFunction(fragmentFunction);
    desc.label = fragmentFunction;
    auto& color = desc.colorAttachments[0];
    // Pipelines draw only into bgra8Unorm targets.
    color.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    color.isBlendingEnabled = true;
    color.sourceRGBBlendFactor = gpu::BlendFactor::one;
    color.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    color.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    color.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    state = device->makeRenderPipelineState(desc);
    return state;
}

// Draws one view and its subtree in this order: shadow, background, content, subviews, border.
// Hidden views, views whose accumulated alpha is at most 0.001, and views with a non-invertible
// transform skip the whole subtree.
void Compositor::Impl::drawView(const View& view, const AffineTransform& parentToPixels, double parentAlpha,
                                std::vector<Clip>& clips, const Mask* mask) {
    if (view.isHidden())
        return;
    double alpha = parentAlpha * view.presentationAlpha();
    if (alpha <= 0.001)
        return;
    // The view's presentation transform within its superview, followed by the parent's map to
    // pixels.
    AffineTransform toPixels = view.presentationTransformToSuperview().concatenating(parentToPixels);
    if (!toPixels.isInvertible())
        return;
    Rect bounds = view.presentationBounds();
    double radius = view.presentationCornerRadius();

    double shadowOpacity = view.presentationShadowOpacity();
    if (shadowOpacity > 0) {
        Size offset = view.shadowOffset();
        // Blur is at least half a point. The quad grows by twice the blur, so a blur of 4 widens
        // each side by 8 points to give the falloff room.
        double blur = std::max(view.shadowRadius(), 0.5);
        Rect r = bounds.offsetBy(offset.width, offset.height);
        GpuQuad q = makeQuad(toPixels, r, kShadow, clips, mask);
        // The shadow opacity multiplies into the view's alpha. The shadow takes the inherited
        // mask, since the view's own mask is set up after it.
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
        // If the mask texture cannot be made, the inherited mask stays active.
        if (auto texture = textureForMask(view, scale)) {
            // Maps bounds to 0...1, treating a zero side as 1e-6 to avoid dividing by zero. Pixels
            // go back to local coordinates through the inverse, then into UV.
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
    // A missing or fully transparent background emits nothing.
    if (background && background->a > 0) {
        GpuQuad q = makeQuad(toPixels, bounds, kFill, clips, activeMask);
        setPremultiplied(q.color, *background, alpha);
        q.params[0] = static_cast<float>(radius);
        emit(q, nullptr, activeMask ? activeMask->texture : nullptr);
    }

    bool clipsSubviews = view.clipsToBounds();
    if (clipsSubviews) {
        // The clip is the view's bounds, with pixels mapped back to local coordinates centred on
        // the bounds, plus its half size and corner radius. It applies to the view's own content
        // and subviews.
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
    // Popping what was pushed restores the stack, so siblings and this view's border see only the
    // ancestors' clips.
    if (clipsSubviews)
        clips.pop_back();

    // The border lies above the content and the subviews.
    if (borderWidth > 0) {
        Color bc = view.presentationBorderColor();
        if (bc.a > 0) {
            // The border quad sets only borderColor. Its color stays zero from makeQuad, so emit
            // sees a clear fill and may draw it as a frame.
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
    // A null image has no texture.
    if (!image)
        return nullptr;
    auto it = images.find(image.get());
    // A hit requires the cached weak pointer to still lock to this image; otherwise a new texture
    // replaces the entry.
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
    // Uploads with the image's own row stride.
    texture->replace(
        gpu::Region::make2D(0, 0, static_cast<size_t>(image->width()), static_cast<size_t>(image->height())),
        0, image->pixels().data(), image->bytesPerRow());
    images[image.get()] = {image, texture, frame};
    return texture;
}

std::shared_ptr<gpu::Texture> Compositor::Impl::textureForMask(const View& view, double pixelScale) {
    Rect b = view.presentationBounds();
    // Pixel size is the bounds times scale, rounded up and kept in 1...4096. 100.2 x 50 points at
    // scale 2 give 201 x 100.
    int w = std::clamp(static_cast<int>(std::ceil(b.size.width * pixelScale)), 1, 4096);
    int h = std::clamp(static_cast<int>(std::ceil(b.size.height * pixelScale)), 1, 4096);
    // operator[] creates an empty entry on first use, which fails the reuse test below.
    auto& entry = masks[&view];
    // Reused only for the same live view, the same mask revision and the same pixel size.
    if (entry.texture && entry.view.lock().get() == &view && entry.revision == view.maskRevision() &&
        entry.width == w && entry.height == h) {
        entry.lastUsed = frame;
        return entry.texture;
    }
    // Moves the path so the bounds origin is at (0,0) before rasterising.
    BezierPath path = view.maskPath()->applying(AffineTransform::translation(-b.origin.x, -b.origin.y));
    auto coverage = Compositor::rasterizePath(path, w, h, pixelScale);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // Coverage is copied into all four channels, so the mask reads the same from any of them.
    for (std::size_t i = 0; i < coverage.size(); ++i)
        std::memset(&rgba[i * 4], coverage[i], 4);
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(
        gpu::PixelFormat::rgba8Unorm, static_cast<size_t>(w), static_cast<size_t>(h), false);
    auto texture = device->makeTexture(desc);
    if (!texture)
        return nullptr;
    texture->replace(gpu::Region::make2D(0, 0, static_cast<size_t>(w), static_cast<size_t>(h)), 0,
                     rgba.data(), static_cast<size_t>(w) * 4);
    // If the view is not owned by a shared_ptr, weak_from_this is empty. The entry then never
    // matches, so the mask is rebuilt on each use.
    entry = {view.weak_from_this(), view.maskRevision(), w, h, texture, frame};
    return texture;
}

// Recreates the one-byte-per-pixel texture when the atlas's size changes. It re-uploads every
// pixel when the size or the atlas's revision changes, with the width as the row stride.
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
    // A failed creation returns null and drawText draws nothing. The next call tries again,
    // because a null texture counts as a size change.
    if (!atlasTexture)
        return nullptr;
    if (sizeChanged || atlas.revision() != atlasRevision) {
        atlasTexture->replace(gpu::Region::make2D(0, 0, static_cast<size_t>(atlas.width()),
                                                  static_cast<size_t>(atlas.height())),
                              0, atlas.pixels().data(), static_cast<size_t>(atlas.width()));
        atlasRevision = atlas.revision();
    }
    return atlasTexture;
}

// Returns null for a null device, queue or library, a plain pipeline that cannot be built, or a
// sampler that cannot be made. Building kPlain here checks that the quad functions load.
std::unique_ptr<Compositor> Compositor::make(std::shared_ptr<gpu::Device> device) {
    if (!device)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->queue = device->makeCommandQueue();
    impl->library = device->makeDefaultLibrary();
    if (!impl->queue || !impl->library || !impl->pipeline(kPlain, false))
        return nullptr;
    gpu::SamplerDescriptor sd;
    sd.minFilter = gpu::SamplerMinMagFilter::linear;
    sd.magFilter = gpu::SamplerMinMagFilter::linear;
    impl->sampler = device->makeSamplerState(sd);
    if (!impl->sampler)
        return nullptr;
    return std::unique_ptr<Compositor>(new Compositor(std::move(impl)));
}

// encodeFrame allocates the quad buffer through device_.
Compositor::Compositor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    device_ = impl_->device;
    queue_ = impl_->queue;
}

Compositor::~Compositor() = default;

// Returns an encoded command buffer that is not committed here. It returns null when there is no
// target or when the command buffer or encoder cannot be made.
std::shared_ptr<gpu::CommandBuffer> Compositor::encodeFrame(const View& root,
                                                            const std::shared_ptr<gpu::Texture>& target,
                                                            double scale, Color clear) {
    if (!target)
        return nullptr;
    Impl& s = *impl_;
    ++s.frame;
    s.scale = scale;
    s.targetWidth = static_cast<float>(target->width());
    s.targetHeight = static_cast<float>(target->height());
    std::vector<Clip> clips;
    // The root is drawn in its own bounds: its frame origin is the target's top-left corner.
    AffineTransform rootToPixels =
        AffineTransform::translation(-root.bounds().origin.x, -root.bounds().origin.y)
            .concatenating(AffineTransform::scale(scale));
    double rootAlpha = root.presentationAlpha();
    // Each run resets the quads, batches and clear colour, so a second run starts from nothing.
    // For the root only the background, content and subviews are drawn.
    auto drawTree = [&] {
        s.quads.clear();
        s.batchCount = 0;
        s.logicalQuads = 0;
        setPremultiplied(s.clearColor, clear, 1);
        if (root.isHidden())
            return;
        if (auto bg = root.presentationBackgroundColor(); bg && bg->a > 0) {
            GpuQuad q = s.makeQuad(rootToPixels, root.bounds(), kFill, clips, nullptr);
            setPremultiplied(q.color, *bg, rootAlpha);
            s.emit(q, nullptr, nullptr);
        }
        QuadCanvas canvas(s, rootToPixels, rootAlpha, clips, nullptr);
        root.drawContent(canvas);
        for (const auto& sub : root.subviews())
            s.drawView(*sub, rootToPixels, rootAlpha, clips, nullptr);
    };
    // Glyphs stay in the atlas while this frame draws them. When the frame's glyphs did not fit beside those
    // of earlier frames, it is drawn once more into an empty atlas, its own glyphs alone.
    auto& glyphs = GlyphAtlas::shared();
    glyphs.startFrame();
    drawTree();
    // A second pass runs only when startFrameOver allows it; otherwise the first pass's quads
    // stand.
    if (glyphs.overflowed() && glyphs.startFrameOver())
        drawTree();
    glyphs.finishFrame();

    auto commandBuffer = s.queue->makeCommandBuffer();
    if (!commandBuffer)
        return nullptr;
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    // Clears to clearColor, which an opaque full-target fill may have replaced.
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    pass.colorAttachments[0].clearColor = {s.clearColor[0], s.clearColor[1], s.clearColor[2],
                                           s.clearColor[3]};
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    if (!encoder)
        return nullptr;
    // stats_ records the quads the views drew, and counts the draws issued below.
    stats_ = {s.logicalQuads, 0};
    if (!s.quads.empty()) {
        // Quads are copied grouped by batch, so each batch's members sit together and its draw
        // starts at `first`.
        s.ordered.clear();
        for (std::size_t i = 0; i < s.batchCount; ++i) {
            for (std::uint32_t member : s.batches[i].members)
                s.ordered.push_back(s.quads[member]);
        }
        auto buffer = device_->makeBuffer(s.ordered.data(), s.ordered.size() * sizeof(GpuQuad));
        float targetSize[4] = {static_cast<float>(target->width()), static_cast<float>(target->height()), 0,
                               0};
        encoder->setVertexBuffer(buffer, 0, 0);
        // The quad buffer is at index 0 for both stages and the target size at vertex index 1.
        encoder->setVertexBytes(targetSize, sizeof(targetSize), 1);
        encoder->setFragmentBuffer(buffer, 0, 0);
        encoder->setFragmentSamplerState(s.sampler, 0);
        std::size_t first = 0;
        for (std::size_t i = 0; i < s.batchCount; ++i) {
            const Impl::Batch& batch = s.batches[i];
            const std::size_t count = batch.members.size();
            // A batch whose pipeline cannot be built is skipped, but its quads still advance
            // `first`, so later batches stay aligned.
            if (const auto& pipeline = s.pipeline(batch.variant, batch.mask != nullptr)) {
                encoder->setRenderPipelineState(pipeline);
                encoder->setFragmentTexture(batch.content, 0);
                encoder->setFragmentTexture(batch.mask, 1);
                // Frames use 10 strip vertices and other quads 4, with the batch's count and
                // starting index in the ordered buffer.
                encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0,
                                        batch.variant == kFrame ? kFrameVertices : kQuadVertices, count,
                                        first);
                ++stats_.drawCalls;
            }
            first += count;
        }
        // Textures stay alive only as long as the frame needs them.
        for (std::size_t i = 0; i < s.batchCount; ++i)
            s.batches[i].content = s.batches[i].mask = nullptr;
    }
    encoder->endEncoding();

    // Drop textures of images and masks nobody drew for a while.
    std::erase_if(s.images, [&](const auto& kv) {
        // Entries go when their image or view is gone, or after more than 120 frames without use:
        // last used at frame 10, dropped at frame 131.
        return kv.second.image.expired() || s.frame - kv.second.lastUsed > 120;
    });
    std::erase_if(s.masks, [&](const auto& kv) {
        return kv.second.view.expired() || s.frame - kv.second.lastUsed > 120;
    });
    return commandBuffer;
}

// Coverage of a path on a width x height grid, 4x4 samples per pixel, by non-zero winding, as
// 0...255 per pixel in row-major order. A non-positive size gives an empty or all-zero result.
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
    // Flattens to a tenth of a pixel in path units, then scales points into pixels.
    for (const auto& poly : path.flattened(0.1 / std::max(scale, 1e-6))) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            Point a = poly[i] * scale, b = poly[(i + 1) % poly.size()] * scale;
            // Horizontal edges never cross a sample row and are dropped. The others are stored top
            // to bottom, with dir +1 when they ran toward larger y and -1 otherwise.
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
        }
    }
    std::vector<std::pair<double, int>> crossings;
    for (int y = 0; y < height; ++y) {
        std::vector<int> rowCount(static_cast<std::size_t>(width), 0);
        for (int sy = 0; sy < kSub; ++sy) {
            // Sample rows sit at y + 0.125, 0.375, 0.625 and 0.875.
            double sampleY = y + (sy + 0.5) / kSub;
            crossings.clear();
            for (const Edge& e : edges) {
                // The range is half-open, so a vertex shared by two edges is counted once.
                if (sampleY < e.y0 || sampleY >= e.y1)
                    continue;
                double t = (sampleY - e.y0) / (e.y1 - e.y0);
                crossings.push_back({e.x0 + (e.x1 - e.x0) * t, e.dir});
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i < crossings.size(); ++i) {
                winding += crossings[i].second;
                // Between a crossing and the next one, a non-zero winding means the span is
                // inside.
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
