// Where the layout managers put widgets: linear rows and columns by gravity and margins, and
// relative placement against the parent or a named widget.
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "tovik/ui/Layout.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/RelativeLayoutParameter.h"

namespace tovik {
namespace {

using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

::testing::AssertionResult at(Widget* widget, float x, float y) {
    // Reads the widget's position, which is where its anchor point sits, so callers fold the
    // anchor offset into the expected values.
    const Vec2& p = widget->getPosition();
    // Each axis may differ by under 1e-3, so sums such as 32 + 0.5 * 40 + 3 still match after the
    // float arithmetic of a layout pass.
    if (std::abs(p.x - x) < 1e-3f && std::abs(p.y - y) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    // Returning an AssertionResult lets EXPECT_TRUE print the actual and the expected point
    // together when a placement is off.
    return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << "), expected (" << x << ", " << y << ")";
}

// Helpers that build layouts and widgets and fetch a widget's layout parameter as a concrete kind;
// each test builds fresh layouts, so no placement carries over between cases.
class LayoutManagerTest : public testing::WidgetTest {
protected:
    // Sets the type, which decides what kind of parameter the children get, and the content size,
    // which gravities and parent aligns measure against.
    Layout* layout(Layout::Type type, Size size) {
        Layout* l = Layout::create();
        l->setLayoutType(type);
        l->setContentSize(size);
        return l;
    }
    // The anchor defaults to zero, so the position is the bottom-left corner; adding to the parent
    // is what supplies the parameter, and the tests call linear() or relative() only after this
    // addition.
    Widget* widget(Layout* parent, Size size, Vec2 anchor = Vec2::ZERO) {
        Widget* w = Widget::create();
        w->setContentSize(size);
        w->setAnchorPoint(anchor);
        parent->addChild(w);
        return w;
    }
    // Yields null when the widget has no parameter or one of another kind, as with children of an
    // absolute layout.
    static LinearLayoutParameter* linear(Widget* w) {
        return dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter());
    }
    static RelativeLayoutParameter* relative(Widget* w) {
        return dynamic_cast<RelativeLayoutParameter*>(w->getLayoutParameter());
    }
};

// Each 50-wide item moves the next left edge on by its width plus its right margin 10: 0, then 0 +
// 60 = 60, then 60 + 60 = 120.
TEST_F(LayoutManagerTest, HorizontalRowAdvancesByWidthAndRightMargin) {
    Layout* row = layout(Layout::Type::HORIZONTAL, Size(300, 100));
    Widget* items[3];
    for (Widget*& item : items) {
        item = widget(row, Size(50, 20));
        ASSERT_NE(linear(item), nullptr);  // supplied by the layout
        linear(item)->setMargin(Margin(0, 0, 10, 0));
    }
    row->doLayout();
    EXPECT_FLOAT_EQ(items[0]->getLeftBoundary(), 0);
    EXPECT_FLOAT_EQ(items[1]->getLeftBoundary(), 60);
    EXPECT_FLOAT_EQ(items[2]->getLeftBoundary(), 120);
}

// Rows place children vertically by gravity: TOP gives 100 - 5 - 20 = 75, CENTER_VERTICAL gives
// (100 - 20) / 2 - 5 = 35, and BOTTOM expects 0 - 5 = -5. Horizontal gravities, NONE and the
// out-of-range 99 all land where TOP does. An anchor of 0.5 adds half the height, 10, to each.
TEST_F(LayoutManagerTest, HorizontalGravityTable) {
    struct Case {
        Gravity gravity;
        Vec2 anchor;
        float y;
    };
    // Layout height 100, child 20 high, top margin 5.
    const Case cases[] = {
        {Gravity::NONE, Vec2::ZERO, 75},
        {Gravity::TOP, Vec2::ZERO, 75},
        {Gravity::LEFT, Vec2::ZERO, 75},
        {Gravity::BOTTOM, Vec2::ZERO, -5},
        {Gravity::CENTER_VERTICAL, Vec2::ZERO, 35},
        {Gravity::CENTER_HORIZONTAL, Vec2::ZERO, 75},
        {static_cast<Gravity>(99), Vec2::ZERO, 75},
        {Gravity::NONE, Vec2(0.5f, 0.5f), 85},
        {Gravity::BOTTOM, Vec2(0.5f, 0.5f), 5},
        {Gravity::CENTER_VERTICAL, Vec2(0.5f, 0.5f), 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gravity));
        Layout* row = layout(Layout::Type::HORIZONTAL, Size(300, 100));
        widget(row, Size(30, 30));  // a first child moves the left edge to 30 + its right margin 2
        // The first widget's pointer was not kept, so its parameter is reached as the row's first
        // child.
        linear(static_cast<Widget*>(row->getChildren().at(0)))->setMargin(Margin(0, 0, 2, 0));
        Widget* w = widget(row, Size(40, 20), c.anchor);
        linear(w)->setGravity(c.gravity);
        linear(w)->setMargin(Margin(3, 5, 0, 0));
        row->doLayout();
        // x is the left edge 32, plus the left margin 3, plus the anchor's share of the 40-wide
        // widget: 35 with anchor zero, 55 with anchor 0.5.
        EXPECT_TRUE(at(w, 32 + c.anchor.x * 40 + 3, c.y));
    }
}

// Columns place children horizontally by gravity: RIGHT gives 100 - 20 + 3 = 83, CENTER_HORIZONTAL
// gives (100 - 20) / 2 + 3 = 43, and LEFT, NONE and the vertical gravities give 3. An anchor of
// 0.5 adds 10 to each.
TEST_F(LayoutManagerTest, VerticalGravityTable) {
    struct Case {
        Gravity gravity;
        Vec2 anchor;
        float x;
    };
    // Layout width 100, child 20 wide, left margin 3.
    const Case cases[] = {
        {Gravity::NONE, Vec2::ZERO, 3},
        {Gravity::LEFT, Vec2::ZERO, 3},
        {Gravity::TOP, Vec2::ZERO, 3},
        {Gravity::RIGHT, Vec2::ZERO, 83},
        {Gravity::CENTER_HORIZONTAL, Vec2::ZERO, 43},
        {Gravity::CENTER_VERTICAL, Vec2::ZERO, 3},
        {Gravity::RIGHT, Vec2(0.5f, 0.5f), 93},
        {Gravity::CENTER_HORIZONTAL, Vec2(0.5f, 0.5f), 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gravity));
        Layout* column = layout(Layout::Type::VERTICAL, Size(100, 300));
        Widget* w = widget(column, Size(20, 100), c.anchor);
        linear(w)->setGravity(c.gravity);
        linear(w)->setMargin(Margin(3, 5, 0, 7));
        // A second child with no margins or gravity shows where the column's next top edge lands.
        Widget* next = widget(column, Size(20, 10));
        column->doLayout();
        // Top edge 300, 100 high, top margin 5: bottom edge at 195.
        EXPECT_TRUE(at(w, c.x, 195 + c.anchor.y * 100));
        // The next top edge is that bottom minus the bottom margin 7.
        EXPECT_TRUE(at(next, 0, 195 - 7 - 10));
    }
}

// Parent aligns measure inward from the layout's edges by the margins, and the child's anchor puts
// it a further half its size, 5 across and 3 up: PARENT_TOP_RIGHT gives 300 - 3 - 5 = 292 and 200
// - 2 - 3 = 195. Location aligns measure outward from R, which spans (100, 80) to (140, 100):
// LOCATION_ABOVE_LEFTALIGN gives 100 + 1 + 5 = 106 and 100 + 4 + 3 = 107. Centring ignores the
// margins, and NONE lands where PARENT_TOP_LEFT does.
TEST_F(LayoutManagerTest, RelativeAlignTable) {
    struct Case {
        Align align;
        Vec2 expected;
    };
    // Layout 300 x 200. Reference R: 40 x 20 with its bottom-left at (100, 80). The child: 10 x 6,
    // anchor (0.5, 0.5), margins left 1, top 2, right 3, bottom 4.
    const Case cases[] = {
        {Align::NONE, {6, 195}},
        {Align::PARENT_TOP_LEFT, {6, 195}},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, {150, 195}},
        {Align::PARENT_TOP_RIGHT, {292, 195}},
        {Align::PARENT_LEFT_CENTER_VERTICAL, {6, 100}},
        {Align::CENTER_IN_PARENT, {150, 100}},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, {292, 100}},
        {Align::PARENT_LEFT_BOTTOM, {6, 7}},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, {150, 7}},
        {Align::PARENT_RIGHT_BOTTOM, {292, 7}},
        {Align::LOCATION_ABOVE_LEFTALIGN, {106, 107}},
        {Align::LOCATION_ABOVE_CENTER, {120, 107}},
        {Align::LOCATION_ABOVE_RIGHTALIGN, {132, 107}},
        {Align::LOCATION_LEFT_OF_TOPALIGN, {92, 95}},
        {Align::LOCATION_LEFT_OF_CENTER, {92, 90}},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, {92, 87}},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, {146, 95}},
        {Align::LOCATION_RIGHT_OF_CENTER, {146, 90}},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, {146, 87}},
        {Align::LOCATION_BELOW_LEFTALIGN, {106, 75}},
        {Align::LOCATION_BELOW_CENTER, {120, 75}},
        {Align::LOCATION_BELOW_RIGHTALIGN, {132, 75}},
        {static_cast<Align>(22), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Layout* parent = layout(Layout::Type::RELATIVE, Size(300, 200));
        // The child comes first, so it waits one pass for its reference.
        Widget* child = widget(parent, Size(10, 6), Vec2(0.5f, 0.5f));
        // Starting at (-50, -50) makes any case that leaves the child untouched visible; the value
        // past the last align expects (0, 0) instead.
        child->setPosition(Vec2(-50, -50));
        relative(child)->setAlign(c.align);
        // Every case names R, so the parent-align rows show that the name has no effect on them.
        relative(child)->setRelativeToWidgetName("R");
        relative(child)->setMargin(Margin(1, 2, 3, 4));
        Widget* reference = widget(parent, Size(40, 20));
        relative(reference)->setRelativeName("R");
        relative(reference)->setAlign(Align::PARENT_LEFT_BOTTOM);
        // PARENT_LEFT_BOTTOM with left margin 100 and bottom margin 80 puts R's bottom-left at
        // (100, 80), since its anchor is zero.
        relative(reference)->setMargin(Margin(100, 0, 0, 80));
        parent->doLayout();
        EXPECT_TRUE(at(reference, 100, 80));
        EXPECT_TRUE(at(child, c.expected.x, c.expected.y));
    }
}

// Three children that the relative manager cannot place as asked; the pass still finishes and
// leaves each at a predictable spot.
TEST_F(LayoutManagerTest, RelativeReferencesThatCannotBePlaced) {
    Layout* parent = layout(Layout::Type::RELATIVE, Size(300, 200));
    // A name that matches nothing: placed at its margins from (0, 0).
    Widget* orphan = widget(parent, Size(10, 10));
    relative(orphan)->setAlign(Align::LOCATION_ABOVE_LEFTALIGN);
    relative(orphan)->setRelativeToWidgetName("nobody");
    relative(orphan)->setMargin(Margin(5, 0, 0, 6));
    // Two widgets that refer to each other: neither moves.
    Widget* a = widget(parent, Size(10, 10));
    Widget* b = widget(parent, Size(10, 10));
    // Setting positions beforehand makes it visible that the pair referring to each other is never
    // moved.
    a->setPosition(Vec2(1, 1));
    b->setPosition(Vec2(2, 2));
    relative(a)->setRelativeName("a");
    relative(b)->setRelativeName("b");
    relative(a)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(a)->setRelativeToWidgetName("b");
    relative(b)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(b)->setRelativeToWidgetName("a");
    // A widget whose parameter is of another kind is left alone.
    Widget* linearChild = widget(parent, Size(10, 10));
    // Replaces the relative parameter that the layout supplied on addChild.
    linearChild->setLayoutParameter(LinearLayoutParameter::create());
    linearChild->setPosition(Vec2(9, 9));
    parent->doLayout();
    EXPECT_TRUE(at(orphan, 5, 6));
    EXPECT_TRUE(at(a, 1, 1));
    EXPECT_TRUE(at(b, 2, 2));
    EXPECT_TRUE(at(linearChild, 9, 9));
    // The placed flag stays false for a widget whose reference never got placed.
    EXPECT_FALSE(relative(a)->isPut());
}

// Each widget refers to one added after it, so each pass places one more: third at 100 - 10 = 90,
// then second 10 lower at 80, then first at 70.
TEST_F(LayoutManagerTest, RelativeChainResolvesOverPasses) {
    Layout* parent = layout(Layout::Type::RELATIVE, Size(100, 100));
    // first below second, second below third, third at the top left: three passes.
    Widget* first = widget(parent, Size(10, 10));
    Widget* second = widget(parent, Size(10, 10));
    Widget* third = widget(parent, Size(10, 10));
    relative(first)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(first)->setRelativeToWidgetName("second");
    relative(second)->setRelativeName("second");
    relative(second)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(second)->setRelativeToWidgetName("third");
    relative(third)->setRelativeName("third");
    relative(third)->setAlign(Align::PARENT_TOP_LEFT);
    parent->doLayout();
    EXPECT_TRUE(at(third, 0, 90));
    EXPECT_TRUE(at(second, 0, 80));
    EXPECT_TRUE(at(first, 0, 70));
}

TEST_F(LayoutManagerTest, LayoutsLayOutOnlyWhenDirty) {
    Layout* row = layout(Layout::Type::HORIZONTAL, Size(100, 100));
    Widget* w = widget(row, Size(10, 10));
    row->doLayout();
    EXPECT_FALSE(row->isLayoutDirty());
    // Moving a child by hand does not mark the layout dirty, so the next doLayout keeps the child
    // at (50, 50).
    w->setPosition(Vec2(50, 50));
    row->doLayout();
    EXPECT_TRUE(at(w, 50, 50));
    row->setContentSize(Size(100, 200));  // a size change lays out again
    row->doLayout();
    // The 10-high child, placed at the top, now sits at 200 - 10 = 190.
    EXPECT_TRUE(at(w, 0, 190));

    // An absolute layout has no manager and gives its children no parameters.
    Layout* absolute = layout(Layout::Type::ABSOLUTE, Size(100, 100));
    EXPECT_EQ(absolute->createLayoutManager(), nullptr);
    Widget* free = widget(absolute, Size(10, 10));
    EXPECT_EQ(free->getLayoutParameter(), nullptr);
    // Changing the type supplies them.
    absolute->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(relative(free), nullptr);
}

// clone copies the align, both names and the margin, while the placed flag that was set true on
// the model comes back false.
TEST_F(LayoutManagerTest, ParametersCloneWithoutThePlacedFlag) {
    auto* model = RelativeLayoutParameter::create();
    model->setAlign(Align::LOCATION_LEFT_OF_CENTER);
    model->setRelativeName("me");
    model->setRelativeToWidgetName("you");
    model->setMargin(Margin(1, 2, 3, 4));
    model->setPut(true);
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), Align::LOCATION_LEFT_OF_CENTER);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_TRUE(copy->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_FALSE(copy->isPut());

    auto* gravity = LinearLayoutParameter::create();
    gravity->setGravity(Gravity::RIGHT);
    gravity->setMargin(Margin(5, 0, 0, 0));
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(gravity->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), Gravity::RIGHT);
    EXPECT_EQ(linearCopy->getLayoutType(), ui::LayoutParameter::Type::LINEAR);
    // Across kinds only the margin is copied.
    copy->copyProperties(gravity);
    EXPECT_TRUE(copy->getMargin().equals(Margin(5, 0, 0, 0)));
    EXPECT_EQ(copy->getAlign(), Align::LOCATION_LEFT_OF_CENTER);
}

}  // namespace
}  // namespace tovik
