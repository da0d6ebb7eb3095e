/*
 * Tests view geometry, hit testing, point conversion, subview ordering, autoresizing, view
 * controller lifecycle, constraints and Label measuring. The plain View tests build small trees
 * with no window and check frames, points and order directly, tracing each expected value from the
 * frames given. The controller tests use UiTest's headless 200 × 300 window, where setting a root
 * controller loads its view and forwards appearance. RecordingController appends every lifecycle
 * callback to a log owned by the test, so whole call sequences are compared, and the log is
 * cleared between steps so each comparison covers one step only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {
namespace {

using testing::UiTest;

std::shared_ptr<View> makeView(Rect frame) {
    return std::make_shared<View>(frame);
}

TEST(UiView, FrameBoundsCenterAndTransformAboutTheCentre) {
    auto v = makeView({10, 20, 100, 50});
    // The centre is the frame's midpoint: (10 + 100/2, 20 + 50/2).
    EXPECT_EQ(v->center(), Point(60, 45));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setTransform(AffineTransform::scale(2));
    // Scaling about the centre keeps the centre and doubles the frame around it.
    EXPECT_EQ(v->frame(), Rect(-40, -5, 200, 100));
    // Bounds stay in the view's own untransformed space, whatever the transform.
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setTransform(AffineTransform::identity());
    // Changing bounds keeps the centre (60, 45), so the 40 × 40 frame starts at (60 − 20, 45 −
    // 20).
    v->setBounds({0, 0, 40, 40});
    EXPECT_EQ(v->frame(), Rect(40, 25, 40, 40));
}

TEST(UiView, HitTestingFollowsTransformsAndSkipsInertViews) {
    auto root = makeView({0, 0, 300, 300});
    auto rotated = makeView({100, 100, 100, 20});               // centre (150, 110)
    rotated->setTransform(AffineTransform::rotation(M_PI / 2)); // now covers x 140..160, y 60..160
    root->addSubview(rotated);
    auto child = makeView({0, 0, 10, 20}); // the first 10 points of the rotated bar: y 60..70 on screen
    rotated->addSubview(child);

    // (150, 65) lies in the child's rotated area, so the deepest view there wins.
    EXPECT_EQ(root->hitTest({150, 65}), child);
    // (150, 150) is in the rotated bar but past the child's first 10 points.
    EXPECT_EQ(root->hitTest({150, 150}), rotated);
    EXPECT_EQ(root->hitTest({120, 110}), root); // inside the untransformed frame, outside the rotated one

    child->setUserInteractionEnabled(false);
    // A child that ignores interaction lets the hit fall to its parent at the same point.
    EXPECT_EQ(root->hitTest({150, 65}), rotated);
    // Alpha 0 makes the whole subtree inert, child included, so root is hit.
    rotated->setAlpha(0);
    EXPECT_EQ(root->hitTest({150, 65}), root);
    rotated->setAlpha(1);
    rotated->setHidden(true);
    EXPECT_EQ(root->hitTest({150, 65}), root);
    // A point outside root finds nothing at all.
    EXPECT_EQ(root->hitTest({-1, 5}), nullptr);
}

TEST(UiView, ConvertsPointsThroughTransformsBothWays) {
    auto root = makeView({0, 0, 400, 400});
    auto container = makeView({100, 100, 200, 200});
    container->setTransform(AffineTransform::scale(2)); // about (200, 200)
    auto inner = makeView({50, 50, 20, 20});
    root->addSubview(container);
    container->addSubview(inner);
    // inner (0,0) is container (50,50), 50 points up-left of the container's centre: 100 on screen.
    EXPECT_EQ(inner->convert(Point{0, 0}, root.get()), Point(100, 100));
    // The reverse conversion undoes the scale and the offset.
    EXPECT_EQ(root->convert(Point{100, 100}, inner.get()), Point(0, 0));
    // (120, 140) is (20, 40) past inner's screen origin (100, 100); halved by the scale that is
    // (10, 20).
    EXPECT_EQ(inner->convertFrom(Point{120, 140}, root.get()), Point(10, 20));
    auto sibling = makeView({0, 0, 50, 50});
    root->addSubview(sibling);
    // The sibling sits at root's origin, so its coordinates equal root's: inner's (10, 0) becomes
    // 100 + 2 × 10.
    EXPECT_EQ(inner->convert(Point{10, 0}, sibling.get()), Point(120, 100));
}

// A view that builds its parts in its constructor, before any shared_ptr owns it.
class BuiltInConstructor : public View {
public:
    // addSubview runs here before any shared_ptr owns this view; the test checks that the links
    // still resolve to the owning pointers once the holder is placed.
    BuiltInConstructor() : View(Rect{0, 0, 200, 100}) {
        part = std::make_shared<View>(Rect{20, 30, 40, 10});
        addSubview(part);
        inner = std::make_shared<View>(Rect{5, 5, 10, 5});
        part->addSubview(inner);
    }
    std::shared_ptr<View> part, inner;
};

TEST(UiView, PartsAddedInAConstructorKnowTheirSuperviewOnceTheViewIsPlaced) {
    auto root = makeView({0, 0, 400, 400});
    auto holder = std::make_shared<BuiltInConstructor>();
    root->addSubview(holder);
    holder->setFrame({0, 100, 200, 100});
    EXPECT_EQ(holder->part->superview(), holder);
    EXPECT_EQ(holder->inner->superview(), holder->part);
    // The part's own window position is its holder's position of it.
    EXPECT_EQ(holder->part->convert(Point{0, 0}, root.get()), Point(20, 130));
    // Inner's (5, 5) inside part's (20, 30) inside holder at (0, 100) gives (25, 135).
    EXPECT_EQ(holder->inner->convert(Point{0, 0}, root.get()), Point(25, 135));
    // The point lies inside inner, the deepest view there.
    EXPECT_EQ(root->hitTest({26, 136}), holder->inner);
    holder->part->removeFromSuperview();
    // The part was the holder's only direct subview.
    EXPECT_TRUE(holder->subviews().empty());
}

TEST(UiView, SubviewOrderingOperations) {
    auto root = makeView({});
    auto a = makeView({}), b = makeView({}), c = makeView({}), d = makeView({});
    auto order = [&] {
        std::string s;
        for (auto& v : root->subviews())
            s += v == a ? 'a' : v == b ? 'b' : v == c ? 'c' : 'd';
        return s;
    };
    root->addSubview(a);
    root->addSubview(b);
    root->addSubview(c);
    EXPECT_EQ(order(), "abc");
    // Index 0 is the back of the list.
    root->insertSubview(d, 0);
    EXPECT_EQ(order(), "dabc");
    root->addSubview(d); // re-adding moves to the top
    EXPECT_EQ(order(), "abcd");
    // d moves to just below a, leaving the rest in order.
    root->insertSubviewBelow(d, a);
    EXPECT_EQ(order(), "dabc");
    // d moves to just above b, between b and c.
    root->insertSubviewAbove(d, b);
    EXPECT_EQ(order(), "abdc");
    root->bringSubviewToFront(a);
    EXPECT_EQ(order(), "bdca");
    // c moves from third place to the back.
    root->sendSubviewToBack(c);
    EXPECT_EQ(order(), "cbda");
    b->removeFromSuperview();
    EXPECT_EQ(order(), "cda");
    EXPECT_EQ(b->superview(), nullptr);
    // A view moved to another parent leaves the first.
    auto other = makeView({});
    other->addSubview(c);
    EXPECT_EQ(order(), "da");
    EXPECT_EQ(c->superview(), other);
    // A view cannot become its own ancestor.
    c->addSubview(other);
    // The add is refused, so other stays without a superview.
    EXPECT_EQ(other->superview(), nullptr);
}

TEST(UiView, AutoresizingFollowsTheSuperviewsSize) {
    auto root = makeView({0, 0, 100, 100});
    auto fill = makeView({10, 10, 80, 80});
    fill->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    auto pinnedRight = makeView({70, 0, 20, 20});
    pinnedRight->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    root->addSubview(fill);
    root->addSubview(pinnedRight);
    // The root grows by 100 wide and 50 high. The fill keeps its 10 pt margins, so 80 + 100 and 80
    // + 50. The pinned view's left margin takes all 100 extra points, 70 to 170, while its size
    // and top stay.
    root->setFrame({0, 0, 200, 150});
    EXPECT_EQ(fill->frame(), Rect(10, 10, 180, 130));
    EXPECT_EQ(pinnedRight->frame(), Rect(170, 0, 20, 20));
}

class RecordingController : public ViewController {
public:
    // log is not owned; the vector must outlive the controller, as the tests' locals do.
    explicit RecordingController(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_->push_back(name_ + ".didLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    void viewWillLayoutSubviews() override { log_->push_back(name_ + ".willLayout"); }
    void viewDidLayoutSubviews() override { log_->push_back(name_ + ".didLayout"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class UiViewControllerTest : public UiTest {};

TEST_F(UiViewControllerTest, LoadsLazilyAndForwardsAppearanceToEmbeddedChildren) {
    std::vector<std::string> log;
    auto root = std::make_shared<RecordingController>("root", &log);
    // The view is loaded only on demand, here by the window.
    EXPECT_FALSE(root->isViewLoaded());
    // Setting the root loads and runs both appearance calls in one step.
    window_->setRootViewController(root);
    EXPECT_EQ(log, (std::vector<std::string>{"root.didLoad", "root.willAppear", "root.didAppear"}));
    log.clear();

    // Laying out the window reaches the root controller's layout callbacks.
    window_->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"root.willLayout", "root.didLayout"}));
    log.clear();

    // Embedding as the Parts do: willMove (twice, tolerated), addChild, frame, addSubview, didMove.
    auto child = std::make_shared<RecordingController>("child", &log);
    child->willMove(root);
    root->addChild(child);
    child->view()->setFrame(root->view()->bounds());
    root->view()->addSubview(child->view());
    child->didMove(root);
    // The child's view loads when view() is first called, and it appears because its parent is on
    // screen; willMove and didMove are not recorded.
    EXPECT_EQ(log, (std::vector<std::string>{"child.didLoad", "child.willAppear", "child.didAppear"}));
    EXPECT_EQ(child->parent(), root);
    log.clear();

    child->willMove(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    child->didMove(nullptr);
    // Removal gives only the disappearance pair, in order.
    EXPECT_EQ(log, (std::vector<std::string>{"child.willDisappear", "child.didDisappear"}));
    EXPECT_TRUE(root->children().empty());
}

TEST_F(UiViewControllerTest, ViewsThatOutliveTheirWindowLeaveIt) {
    std::vector<std::string> log;
    auto root = std::make_shared<RecordingController>("root", &log);
    window_->setRootViewController(root);
    auto held = root->view();
    auto inner = makeView({0, 0, 10, 10});
    held->addSubview(inner);
    log.clear();

    window_.reset();
    // Resetting the window detaches its whole tree, nested views included.
    EXPECT_EQ(held->window(), nullptr);
    EXPECT_EQ(inner->window(), nullptr);
    EXPECT_EQ(held->superview(), nullptr);
    EXPECT_TRUE(log.empty()) << "no appearance calls while the window is torn down";
    // A view still animated or redrawn later must not reach the destroyed window.
    held->setTransform(AffineTransform::translation(0, 10));
    // These calls pass only if they no longer reach the window.
    inner->setNeedsDisplay();
}

TEST_F(UiViewControllerTest, ConstraintsPlaceViewsOnLayout) {
    auto root = makeView({0, 0, 200, 300});
    window_->addSubview(root);
    auto box = makeView({});
    // Without this, autoresizing constraints would also place box.
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(box);
    LayoutConstraint::activate({box->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                                box->topAnchor().constraintEqualTo(root->topAnchor(), 20),
                                box->widthAnchor().constraintEqualToConstant(50),
                                box->heightAnchor().constraintEqualTo(box->widthAnchor(), 2)});
    root->layoutIfNeeded();
    // Width 50, height twice the width 100, centred in 200 gives x 75, top 20.
    EXPECT_EQ(box->frame(), Rect(75, 20, 50, 100));
}

TEST(UiLabel, MeasuresItsTextAndWrapsWhenAllowed) {
    auto label = std::make_shared<Label>();
    // Empty text measures 0 × 0.
    EXPECT_EQ(label->intrinsicContentSize(), Size(0, 0));
    label->setText("Memory warning");
    Size one = label->intrinsicContentSize();
    EXPECT_GT(one.width, 50);
    // One line is the font's line height rounded up.
    EXPECT_NEAR(one.height, std::ceil(Font::systemFont(17)->lineHeight()), 1);
    label->setFont(Font::systemFont(34));
    // Doubling the font roughly doubles the width; 1.8 leaves room for rounding and spacing.
    EXPECT_GT(label->intrinsicContentSize().width, one.width * 1.8);
    label->setFont(Font::systemFont(17));
    // 0 lines allows any number of wrapped lines.
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({one.width * 0.7, 0});
    EXPECT_LE(wrapped.width, one.width * 0.7);
    EXPECT_GT(wrapped.height, one.height * 1.5);
    label->sizeToFit();
    // With no width limit the text fits on one line at 17 pt, the first measured size.
    EXPECT_EQ(label->bounds().size, one);
}

} // namespace
} // namespace quorbel::ui
