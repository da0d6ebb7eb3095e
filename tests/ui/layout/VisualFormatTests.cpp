/*
 * Tests the visual format parser. parseVisualFormat returns constraints or an error message, and
 * constraintsWithVisualFormat returns only the constraints. Table rows parse formats against a 400
 * by 800 root, activate the results and compare solved frames. Other tests inspect the built
 * constraints directly, lay out pages sized against a scroll view outside their branch, and check
 * that malformed input yields a message and no constraints.
 */
#include "platform/ui/layout/VisualFormat.h"
#include "tests/ui/layout/TestItem.h"

#include <gtest/gtest.h>

namespace quorbel::ui {
namespace {

using testing::TestItem;

struct Expected {
    const char* view;
    Rect frame;
};

// One table row: formats parsed in order with shared metrics and options, then the expected frame
// for each named view.
struct FormatCase {
    const char* name;
    std::vector<const char*> formats;
    LayoutMetrics metrics;
    std::vector<Expected> frames;
    LayoutFormatOptions options = LayoutFormatOptions::none;
};

TEST(VisualFormat, FormatsLayOutViewsInTheirSuperview) {
    // In panel and tap area, pv is 608 high and ends 60 above 800, so its y is 132, and v starts
    // at 30 + 240 + 30 = 300. In standard spacing each bare - comes out as 8: a at 8, b at 66,
    // width 400 - 66 - 8 = 326. In the metrics row the required <=300 caps a below its wish of
    // 500.
    const FormatCase cases[] = {
        {"fill", {"H:|[v]|", "V:|[v]|"}, {}, {{"v", {0, 0, 400, 800}}}},
        {"insets with a decimal constant",
         {"H:|-(16)-[v]-(16)-|", "V:|-80.5-[v]|"},
         {},
         {{"v", {16, 80.5, 368, 719.5}}}},
        {"fixed height from the top", {"H:|[v]|", "V:|[v(==164.5)]"}, {}, {{"v", {0, 0, 400, 164.5}}}},
        {"row of buttons with a 12 pt gap",
         {"H:|[a(==50)]", "H:[a]-12-[b(==60)]", "V:|[a]|", "V:|[b]|"},
         {},
         {{"a", {0, 0, 50, 800}}, {"b", {62, 0, 60, 800}}}},
        {"panel and tap area",
         {"V:[pv(608.0)]-60-|", "H:|-30-[pv(240.0)]", "V:|[v]|", "H:[pv]-(30)-[v]|"},
         {},
         {{"pv", {30, 132, 240, 608}}, {"v", {300, 0, 100, 800}}}},
        {"standard spacing",
         {"H:|-[a(==50)]-[b]-|", "V:|[a(==10)]", "V:|[b(==10)]"},
         {},
         {{"a", {8, 0, 50, 10}}, {"b", {66, 0, 326, 10}}}},
        {"metrics, relations and priorities",
         {"H:|-margin-[a(>=wish@750,<=300)]-(>=20)-|", "V:|-margin-[a(top)]"},
         {{"margin", 10}, {"wish", 500}, {"top", 25}},
         {{"a", {10, 10, 300, 25}}}},
        {"views of equal size",
         {"H:|[a][b(==a)]|", "V:|[a(==10)][b(==a)]"},
         {},
         {{"a", {0, 0, 200, 10}}, {"b", {200, 10, 200, 10}}}},
        {"alignment option",
         {"H:|[a(==50)]-10-[b(==50)]", "V:|-100-[a(==40)]", "V:[b(==20)]"},
         {},
         {{"a", {0, 100, 50, 40}}, {"b", {60, 110, 50, 20}}},
         LayoutFormatOptions::none},
    };
    for (const FormatCase& c : cases) {
        TestItem root({0, 0, 400, 800}, true);
        TestItem v, a, b, pv;
        // All four views join root in every row, including those a row does not name.
        LayoutViews views{{"v", &v}, {"a", &a}, {"b", &b}, {"pv", &pv}};
        for (TestItem* item : {&v, &a, &b, &pv})
            root.add(*item);
        for (const char* format : c.formats) {
            LayoutFormatOptions options = c.options;
            // The alignment row applies alignAllCenterY only to its H: format. b's centre then
            // matches a's at 100 + 20 = 120, so b, 20 high, sits at y 110.
            if (std::string(c.name) == "alignment option" && std::string(format).starts_with("H:"))
                options = LayoutFormatOptions::alignAllCenterY;
            VisualFormatResult result = parseVisualFormat(format, options, c.metrics, views);
            // gtest evaluates the streamed message only when the assertion fails, so *result.error
            // is read only when an error is present.
            ASSERT_FALSE(result.error) << c.name << ": " << *result.error;
            ASSERT_FALSE(result.constraints.empty()) << c.name << ": " << format;
            LayoutConstraint::activate(result.constraints);
        }
        root.layout();
        for (const Expected& e : c.frames) {
            // A dynamic_cast back to TestItem is needed to reach frame().
            Rect f = dynamic_cast<TestItem*>(views.at(e.view))->frame();
            EXPECT_NEAR(f.origin.x, e.frame.origin.x, 1e-6) << c.name << " " << e.view;
            EXPECT_NEAR(f.origin.y, e.frame.origin.y, 1e-6) << c.name << " " << e.view;
            EXPECT_NEAR(f.size.width, e.frame.size.width, 1e-6) << c.name << " " << e.view;
            EXPECT_NEAR(f.size.height, e.frame.size.height, 1e-6) << c.name << " " << e.view;
        }
    }
}

TEST(VisualFormat, ConnectionsBecomeEdgeConstraints) {
    TestItem root({0, 0, 100, 100}, true);
    TestItem a, b;
    root.add(a);
    root.add(b);
    auto constraints =
        parseVisualFormat("H:|-(>=20@750)-[a]-12-[b]|", LayoutFormatOptions::none, {}, {{"a", &a}, {"b", &b}})
            .constraints;
    // Three connections give three constraints, for |-(>=20@750)-[a], [a]-12-[b] and [b]|. No view
    // has a size predicate, so no size constraint is made.
    ASSERT_EQ(constraints.size(), 3u);
    auto find = [&](LayoutItem* first, LayoutAttribute attribute) -> std::shared_ptr<LayoutConstraint> {
        for (const auto& c : constraints)
            if (c->firstItem() == first && c->firstAttribute() == attribute)
                return c;
        return nullptr;
    };
    auto gap = find(&b, LayoutAttribute::leading);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->secondItem(), &a);
    EXPECT_EQ(gap->secondAttribute(), LayoutAttribute::trailing);
    EXPECT_EQ(gap->constant(), 12);
    auto leading = find(&a, LayoutAttribute::leading);
    ASSERT_TRUE(leading);
    EXPECT_EQ(leading->secondItem(), &root);
    EXPECT_EQ(leading->relation(), LayoutRelation::greaterThanOrEqual);
    EXPECT_EQ(leading->priority(), 750);
    // The trailing connection puts root first: root's trailing equals b's trailing plus 0.
    auto trailing = find(&root, LayoutAttribute::trailing);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->secondItem(), &b);
    EXPECT_EQ(trailing->constant(), 0);
    // Parsing builds the constraints but does not activate them.
    for (const auto& c : constraints)
        EXPECT_FALSE(c->isActive());
}

// Pages side by side in a scroll view's content, each as wide as the scroll view (outside their branch).
TEST(VisualFormat, PagesAsWideAsTheScrollView) {
    TestItem root({0, 0, 400, 800}, true);
    TestItem scroll, content, v1, v2, v3, v4;
    scroll.contentArea = true;
    root.add(scroll);
    scroll.add(content);
    LayoutViews views{{"v1", &v1}, {"v2", &v2}, {"v3", &v3}, {"v4", &v4}, {"sv", &scroll}};
    // sv maps to the scroll view, which is content's superview rather than a sibling of the pages,
    // so each (==sv) width crosses branches.
    auto activate = [&](const char* format, LayoutViews v) {
        auto constraints =
            LayoutConstraint::constraintsWithVisualFormat(format, LayoutFormatOptions::none, {}, v);
        ASSERT_FALSE(constraints.empty()) << format;
        LayoutConstraint::activate(constraints);
    };
    activate("H:|[v]|", {{"v", &scroll}});
    activate("V:|[v]|", {{"v", &scroll}});
    activate("H:|[v]|", {{"v", &content}});
    activate("V:|[v]|", {{"v", &content}});
    // Ties content height to the scroll view, so the pages' vertical extent is 800.
    content.heightAnchor().constraintEqualTo(scroll.heightAnchor())->setActive(true);
    for (TestItem* page : {&v1, &v2, &v3, &v4}) {
        content.add(*page);
        activate("V:|[v]|", {{"v", page}});
    }
    // Four pages 400 wide each put v3 at 800. Content is pinned to the content area at both ends,
    // so it comes out 1600 wide, and that width becomes contentSize.
    activate("H:|[v1(==sv)][v2(==sv)][v3(==sv)][v4(==sv)]|", views);
    root.layout();
    EXPECT_EQ(v3.frame(), Rect(800, 0, 400, 800));
    EXPECT_EQ(content.frame(), Rect(0, 0, 1600, 800));
    EXPECT_EQ(scroll.contentSize, Size(1600, 800));
}

TEST(VisualFormat, MalformedFormatsGiveAMessageAndNoConstraints) {
    TestItem root({0, 0, 100, 100}, true);
    TestItem v, orphan;
    root.add(v);
    LayoutViews views{{"v", &v}, {"orphan", &orphan}};
    struct Case {
        const char* format;
        const char* mentions;
        LayoutFormatOptions options = LayoutFormatOptions::none;
    };
    // Each row pairs a format with text the message must contain. orphan is in views but was never
    // added to root, so its | has no superview to pin to. The last row expects an error when
    // alignAllLeft is given with an H: format.
    const Case cases[] = {
        {"", "Expected a view"},
        {"X:[v]", "Expected a view"},
        {"H:[v", "Expected ']'"},
        {"H:[w]", "Unknown view 'w'"},
        {"H:|[v]|x", "Unexpected text"},
        {"H:|-12[v]", "Expected '-'"},
        {"H:[v]-", "Expected a number"},
        {"H:[v(==gap)]", "Unknown metric 'gap'"},
        {"H:[v(==50@2000)]", "Priority"},
        {"H:[v(==50]", "Expected ')'"},
        {"H:|[orphan]", "has no superview"},
        {"H:[v]|", "", LayoutFormatOptions::alignAllLeft},
    };
    for (const Case& c : cases) {
        VisualFormatResult result = parseVisualFormat(c.format, c.options, {}, views);
        ASSERT_TRUE(result.error) << c.format;
        EXPECT_NE(result.error->find(c.mentions), std::string::npos) << c.format << ": " << *result.error;
        EXPECT_TRUE(result.constraints.empty()) << c.format;
        // The convenience form must also return nothing for each bad format.
        EXPECT_TRUE(LayoutConstraint::constraintsWithVisualFormat(c.format, c.options, {}, views).empty());
    }
}

} // namespace
} // namespace quorbel::ui
