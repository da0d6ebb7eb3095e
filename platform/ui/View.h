#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/AnimationTypes.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/layout/LayoutItem.h"

namespace quorbel::ui {

class Window;
class Canvas;
class ViewController;
class GestureRecognizer;
struct ViewAnimation;

// Raw values as the phone toolkit's.
enum class ContentMode : int {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    center = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
    topLeft = 9,
    topRight = 10,
    bottomLeft = 11,
    bottomRight = 12,
};

struct AutoresizingMask {
    static constexpr unsigned none = 0;
    static constexpr unsigned flexibleLeftMargin = 1u << 0;
    static constexpr unsigned flexibleWidth = 1u << 1;
    static constexpr unsigned flexibleRightMargin = 1u << 2;
    static constexpr unsigned flexibleTopMargin = 1u << 3;
    static constexpr unsigned flexibleHeight = 1u << 4;
    static constexpr unsigned flexibleBottomMargin = 1u << 5;
};

// A rectangle on screen: geometry, looks, subviews, gestures and layout. Views are held by shared_ptr; a view
// holds its subviews strongly and its superview weakly.
class View : public Responder, public LayoutItem, public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is the bounding box of the transformed bounds in the superview; the transform is
    // applied about the anchor point (the centre by default).
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point unitPoint);

    // Looks.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    // Inherited from the superview when not set; the toolkit's blue at the root.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color) {
        shadowColor_ = color;
        setNeedsDisplay();
    }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) {
        shadowOffset_ = offset;
        setNeedsDisplay();
    }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) {
        shadowRadius_ = radius;
        setNeedsDisplay();
    }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) {
        clipsToBounds_ = clips;
        setNeedsDisplay();
    }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) {
        contentMode_ = mode;
        setNeedsDisplay();
    }
    // A shape in bounds coordinates outside which nothing of the view (or its subviews) shows.
    const std::optional<BezierPath>& maskPath() const { return maskPath_; }
    void setMaskPath(std::optional<BezierPath> path) {
        maskPath_ = std::move(path);
        ++maskRevision_;
        setNeedsDisplay();
    }
    std::uint64_t maskRevision() const { return maskRevision_; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    std::shared_ptr<View> viewWithTag(int tag);

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // The deepest visible, interactive descendant containing `point` (in this view's bounds coordinates).
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr);
    virtual bool pointInside(Point point, const Event* event = nullptr) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Whether a single one-finger tap on this view is its own action (an enabled button's), so that a
    // single-tap recogniser of an ancestor view gives way and one tap never does both.
    virtual bool ownsSingleTap() const { return false; }
    // The wheel goes first to the deepest view under the pointer, then up through its superviews until one
    // takes it. A view takes it (returns true) only when it can move its content that way; one that cannot
    // leaves it to the next. `event.location` is in this view's bounds.
    virtual bool scrollWheel(const WheelEvent& /*event*/) { return false; }

    // Coordinate conversion through every transform on the way. A null view means the window's coordinates.
    Point convert(Point point, const View* to) const;
    Point convert(Point point, const std::shared_ptr<View>& to) const { return convert(point, to.get()); }
    Point convertFrom(Point point, const View* from) const;
    Point convertFrom(Point point, const std::shared_ptr<View>& from) const {
        return convertFrom(point, from.get());
    }
    Rect convert(const Rect& rect, const View* to) const;
    Rect convertFrom(const Rect& rect, const View* from) const;
    // Maps this view's bounds coordinates to its superview's, and the whole chain to the window.
    AffineTransform transformToSuperview() const;
    AffineTransform transformToWindow() const;

    // Hierarchy.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    Window* window() const { return window_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubview(std::size_t index1, std::size_t index2);
    void removeFromSuperview();
    bool isDescendant(const View* of) const;
    Responder* nextResponder() const override;

    // Hooks around hierarchy changes.
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view and its subtree now if anything asked for it (constraints included).
    void layoutIfNeeded();
    // Sets subviews' frames; the base applies the constraint engine's results and calls the owning
    // controller's will/did-layout hooks around it.
    virtual void layoutSubviews();
    Size intrinsicContentSize() const override { return {noIntrinsicMetric, noIntrinsicMetric}; }
    void invalidateIntrinsicContentSize();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    bool translatesAutoresizingMaskIntoConstraints() const override { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool value);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
    EdgeInsets safeAreaInsets() const;
    void setNeedsDisplay();

    // The constraint engine's view of this view: the frame ignoring the transform, as the toolkit lays out.
    LayoutItem* layoutSuperitem() const override { return superview_.lock().get(); }
    Rect layoutFrame() const override;
    Point layoutBoundsOrigin() const override { return bounds_.origin; }
    void applyLayoutFrame(const Rect& frame) override;
    void layoutEngineNeedsLayout() override;

    // The controller whose root view this is.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // Animations. Property changes made inside `changes` animate from their old values; the model value is
    // the new one at once, and what is drawn follows the animation (presentation values).
    static void animate(double duration, std::function<void()> changes,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, double delay, AnimationOptions options,
                        std::function<void()> changes,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, double delay, double springDamping, double initialSpringVelocity,
                        AnimationOptions options, std::function<void()> changes,
                        std::function<void(bool finished)> completion = nullptr);
    // Runs `changes` with animations off (changes inside apply at once).
    static void performWithoutAnimation(const std::function<void()>& changes);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // What is drawn now: the model value or the running animation's value at the current time.
    Point presentationCenter() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    double presentationAlpha() const;
    std::optional<Color> presentationBackgroundColor() const;
    double presentationCornerRadius() const;
    double presentationBorderWidth() const;
    Color presentationBorderColor() const;
    double presentationShadowOpacity() const;
    // Maps bounds coordinates to the superview's with presentation values.
    AffineTransform presentationTransformToSuperview() const;
    bool hasAnimations() const { return !animations_.empty(); }
    // Stops this view's animations at their end values (their completions receive finished = false).
    void removeAllAnimations();

protected:
    // For subclasses with animatable properties of their own: call before changing the value.
    void willChangeAnimatable(AnimatableKey key, const AnimatableValue& oldValue,
                              const AnimatableValue& newValue);
    // Moves an animatable property that draws to `value`: nothing when unchanged, else announced (so an
    // animation block can animate it), stored and redrawn.
    template <typename T> void setAnimatable(AnimatableKey key, T& field, const T& value) {
        if (value == field)
            return;
        willChangeAnimatable(key, field, value);
        field = value;
        setNeedsDisplay();
    }
    std::optional<AnimatableValue> animatedValue(AnimatableKey key) const;
    template <typename T> T presentationValue(AnimatableKey key, const T& model) const {
        if (auto v = animatedValue(key)) {
            if (auto* p = std::get_if<T>(&*v))
                return *p;
        }
        return model;
    }
    // Content drawn above the background and below the subviews (labels, images, a Metal view's frame).
    virtual void drawContent(Canvas& /*canvas*/) const {}
    friend class Compositor;
    friend class AnimationSystem;
    friend class ViewController;
    friend class Window;

private:
    void setWindowRecursive(Window* window);
    // Drops the window pointer of this view and its subviews without notifying anyone.
    void forgetWindow();
    // Links to this view the subviews added while it was still being constructed (before a shared_ptr owned
    // it, so they could not point back at it), and theirs in turn.
    void adoptSubviewsAddedDuringConstruction();
    void detachFromSuperview(bool movingToNewSuperview);
    void insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
    void resizeSubviews(Size oldSize);
    void layoutSubtree();
    bool isAnimatingWithoutInteraction() const;
    static void solveConstraints(View& root);

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    Point anchorPoint_{0.5, 0.5};
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    std::optional<BezierPath> maskPath_;
    std::uint64_t maskRevision_ = 0;
    bool opaque_ = true;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    bool translatesAutoresizingMask_ = true;
    unsigned autoresizingMask_ = AutoresizingMask::none;
    bool autoresizesSubviews_ = true;

    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    Window* window_ = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewController> viewController_;

    std::map<AnimatableKey, std::shared_ptr<ViewAnimation>> animations_;
};

} // namespace quorbel::ui
