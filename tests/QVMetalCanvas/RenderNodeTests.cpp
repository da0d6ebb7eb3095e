/*
 * Exercises RenderNode without a GPU. It covers default state, how transforms and anchors combine
 * into the world matrix and reach descendants, and how the viewport size spreads. It also covers
 * moving and removing children by identity, and the order in which update and didRender reach
 * delegates. Nodes are built with a null context, and points are mapped through anchoredTransform.
 */
#include "QVMetalCanvas/RenderNode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::shared_ptr<RenderNode> makeNode() {
    // A null context is enough here because these tests never encode GPU work.
    return std::make_shared<RenderNode>(nullptr);
}

float2 mapPoint(const RenderNode& node, float x, float y) {
    // The point is taken as homogeneous (x, y, 1), and its z is dropped.
    const float3 p = node.anchoredTransform() * float3{x, y, 1};
    return {p.x, p.y};
}

void expectPoint(float2 actual, float2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST(QVMetalCanvasRenderNode, NewNodeDefaults) {
    auto node = makeNode();
    EXPECT_EQ(node->transform(), float3x3Identity());
    EXPECT_EQ(node->anchoredTransform(), float3x3Identity());
    EXPECT_FALSE(node->transformAnchor().has_value());
    EXPECT_EQ(node->viewportPixelSize, (float2{0, 0}));
    EXPECT_TRUE(node->children().empty());
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_TRUE(node->isVisible);
    EXPECT_TRUE(node->isInteractive);
}

TEST(QVMetalCanvasRenderNode, ParentMatrixActsBeforeChildTransform) {
    auto parent = makeNode();
    auto child = makeNode();
    parent->addChild(child);
    parent->setTransform(float3x3Translation(100, 0));
    // (10, 0) moves to (110, 0) under the parent, then the 90 degree rotation takes it to (0,
    // 110).
    child->setTransform(float3x3RotationDegrees(90));
    // T(a) * L * T(-a) * P: the parent's translation happens first, then the child's rotation.
    expectPoint(mapPoint(*child, 10, 0), {0, 110});
}

TEST(QVMetalCanvasRenderNode, TransformWritesReachWholeSubtreeAndLaterChildren) {
    auto root = makeNode();
    auto child = makeNode();
    auto grandchild = makeNode();
    root->addChild(child);
    child->addChild(grandchild);
    root->setTransform(float3x3Translation(100, 0));
    // (1, 2) shifts by the root's 100 along x; the grandchild gets the same matrix through the
    // child.
    expectPoint(mapPoint(*child, 1, 2), {101, 2});
    expectPoint(mapPoint(*grandchild, 1, 2), {101, 2});

    auto late = makeNode();
    root->addChild(late);
    // A child added later picks up the root's current matrix when it is attached.
    expectPoint(mapPoint(*late, 0, 0), {100, 0});

    // A removed child keeps its last world matrix.
    root->removeChild(child.get());
    root->setTransform(float3x3Identity());
    expectPoint(mapPoint(*child, 0, 0), {100, 0});
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(QVMetalCanvasRenderNode, AnchorRotatesAboutAnchorPoint) {
    auto node = makeNode();
    node->setTransformAnchor(float2{50, 50});
    node->setTransform(float3x3RotationDegrees(180));
    expectPoint(mapPoint(*node, 50, 50), {50, 50});
    // About (50, 50), a 180 degree turn sends (0, 0), which is (-50, -50) from the anchor, to (50,
    // 50) from it, i.e. (100, 100).
    expectPoint(mapPoint(*node, 0, 0), {100, 100});
}

TEST(QVMetalCanvasRenderNode, ViewportSizeReachesDescendants) {
    auto root = makeNode();
    root->viewportPixelSize = {1080, 1920};
    auto child = makeNode();
    auto grandchild = makeNode();
    child->addChild(grandchild);
    root->addChild(child);
    // Attaching a child copies the root's size down through the child's existing subtree.
    EXPECT_EQ(child->viewportPixelSize, (float2{1080, 1920}));
    EXPECT_EQ(grandchild->viewportPixelSize, (float2{1080, 1920}));

    // A later change reaches descendants only through updateViewport.
    root->viewportPixelSize = {10, 20};
    root->updateViewport();
    EXPECT_EQ(grandchild->viewportPixelSize, (float2{10, 20}));
}

struct MoveCase {
    std::string name;
    int nodeToMove; // index into (A, B, C), or 3 for a node D that is not a child
    // Target position; indices outside 0 to 2 leave the order unchanged.
    long index;
    // Letters of the children after the move, A to D in creation order.
    std::string expected;
};

// Lets gtest print a case by its name.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class QVMetalCanvasRenderNodeMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(QVMetalCanvasRenderNodeMove, ReordersByIdentity) {
    const auto& c = GetParam();
    auto parent = makeNode();
    std::vector<std::shared_ptr<RenderNode>> nodes{makeNode(), makeNode(), makeNode(), makeNode()};
    for (int i = 0; i < 3; ++i) {
        parent->addChild(nodes[i]);
    }
    parent->moveChild(nodes[c.nodeToMove].get(), c.index);
    std::string order;
    for (const auto& child : parent->children()) {
        for (int i = 0; i < 4; ++i) {
            if (child == nodes[i]) {
                // Children are matched to their letters by pointer identity.
                order += static_cast<char>('A' + i);
            }
        }
    }
    EXPECT_EQ(order, c.expected);
    // The moved node stays attached; for the stranger D, node A is checked instead.
    EXPECT_EQ(nodes[c.nodeToMove < 3 ? c.nodeToMove : 0]->parent(), parent);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    QVMetalCanvas, QVMetalCanvasRenderNodeMove,
    ::testing::Values(MoveCase{"firstToLast", 0, 2, "BCA"}, MoveCase{"lastToFirst", 2, 0, "CAB"},
                      MoveCase{"samePlace", 1, 1, "ABC"}, MoveCase{"notAChild", 3, 0, "ABC"},
                      // Out-of-range indices leave the list whole.
                      MoveCase{"indexPastEnd", 0, 3, "ABC"}, MoveCase{"negativeIndex", 2, -1, "ABC"}),
    [](const auto& info) { return info.param.name; });

TEST(QVMetalCanvasRenderNode, RemovingNonChildChangesNothing) {
    auto parent = makeNode();
    auto a = makeNode();
    auto stranger = makeNode();
    parent->addChild(a);
    // Removing a node that is not a child leaves the list, and the existing child's parent, as
    // they were.
    parent->removeChild(stranger.get());
    ASSERT_EQ(parent->children().size(), 1u);
    EXPECT_EQ(a->parent(), parent);
}

struct RecordingDelegate : RenderNodeRenderDelegate {
    // Must point at a live log before the node calls the delegate.
    std::vector<std::string>* log = nullptr;
    std::string name;
    void renderNodeUpdate(RenderNode&) override { log->push_back("update " + name); }
    void renderNodeDidRender(RenderNode&) override { log->push_back("didRender " + name); }
};

TEST(QVMetalCanvasRenderNode, UpdateAndDidRenderReachInvisibleSubtreesParentFirst) {
    std::vector<std::string> log;
    auto parent = makeNode();
    auto child = makeNode();
    parent->addChild(child);
    parent->isVisible = false;
    auto parentDelegate = std::make_shared<RecordingDelegate>();
    parentDelegate->log = &log;
    parentDelegate->name = "parent";
    auto childDelegate = std::make_shared<RecordingDelegate>();
    childDelegate->log = &log;
    childDelegate->name = "child";
    // The node does not keep a delegate alive: once the child's delegate is reset, it is skipped.
    parent->renderDelegate = parentDelegate;
    child->renderDelegate = childDelegate;

    // The parent is hidden, yet both passes still reach the child, parent first, and each pass
    // covers the whole tree before the next begins.
    parent->update();
    parent->didRender();
    EXPECT_EQ(log, (std::vector<std::string>{"update parent", "update child", "didRender parent",
                                             "didRender child"}));

    // A delegate that has gone away is skipped.
    childDelegate.reset();
    log.clear();
    parent->update();
    EXPECT_EQ(log, (std::vector<std::string>{"update parent"}));
}

} // namespace
