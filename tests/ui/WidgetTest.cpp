// Widgets: touches through the event dispatcher, press states, sizes and positions from the
// parent, layout parameters, cloning and focus.
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "tovik/base/EventFocus.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/ui/Layout.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/RelativeLayoutParameter.h"

namespace tovik {
namespace {

using ui::Layout;
using ui::Widget;
using Code = EventTouch::EventCode;

bool near(const Vec2& a, const Vec2& b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

// A widget that counts its press-state changes.
class PressCountingWidget : public Widget {
public:
    // Follows the new, init, autorelease pattern, so the widget goes to the autorelease pool. It
    // is the init call that already records one change to the normal state, which the highlighting
    // test expects as its starting count.
    static PressCountingWidget* create() {
        auto* widget = new PressCountingWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    // Each counter goes up by one per call of its override, so a test can tell whether repeated
    // requests for the same state reached the widget more than once.
    int pressed = 0;
    int normal = 0;
    int disabled = 0;

protected:
    void onPressStateChangedToNormal() override { ++normal; }
    void onPressStateChangedToPressed() override { ++pressed; }
    void onPressStateChangedToDisabled() override { ++disabled; }
};

// A touch target whose member function hears the events.
class TouchTarget : public Ref {
public:
    // Turns the event type's index into a lowercase letter, in the same b, m, e, c order that
    // recordTouches uses in uppercase. This keeps the selector's record apart from the callback's.
    void onTouch(Ref*, Widget::TouchEventType type) { events += "bmec"[static_cast<int>(type)]; }
    std::string events;
};

// The shared fixture's touches arrive in window points with y up; every widget built here is
// hit-tested against those points.
class WidgetTouchTest : public testing::WidgetTest {
protected:
    // A touch-enabled 20 x 20 widget covering (10, 10) to (30, 30).
    Widget* button(Node* parent) {
        // A 20 × 20 widget placed at (20, 20) with the default centre anchor spans (10, 10) to
        // (30, 30). Each call adds the widget after its earlier siblings, and the swallowing test
        // relies on that order.
        Widget* widget = Widget::create();
        widget->setContentSize(Size(20, 20));
        widget->setPosition(Vec2(20, 20));
        widget->setTouchEnabled(true);
        parent->addChild(widget);
        return widget;
    }
};

// Each path holds a case name, steps as touch code and window point, the expected letters in
// recordTouches form, and the highlight state read after the last BEGAN or MOVED step.
struct TouchPath {
    const char* name;
    std::vector<std::pair<Code, Vec2>> steps;
    std::string events;
    bool highlightedAfterMove;
};

TEST_F(WidgetTouchTest, TouchPathsGiveTheirEvents) {
    // Two worked edges: a touch that begins at (31, 15) lies one point past the right edge at 30,
    // so the widget never claims it and hears nothing, even though it ends inside. The corners
    // (10, 30) and (30, 10) still count as hits.
    const TouchPath paths[] = {
        {"tap inside", {{Code::BEGAN, {15, 15}}, {Code::ENDED, {25, 25}}}, "BE", true},
        {"moved off, ended outside",
         {{Code::BEGAN, {15, 15}}, {Code::MOVED, {50, 50}}, {Code::ENDED, {50, 50}}},
         "BMC",
         false},
        {"moved off and back, ended inside",
         {{Code::BEGAN, {15, 15}}, {Code::MOVED, {50, 50}}, {Code::MOVED, {29, 29}}, {Code::ENDED, {29, 29}}},
         "BMME",
         true},
        {"edge counts as inside", {{Code::BEGAN, {10, 30}}, {Code::ENDED, {30, 10}}}, "BE", true},
        {"began outside", {{Code::BEGAN, {31, 15}}, {Code::ENDED, {15, 15}}}, "", false},
        {"cancelled", {{Code::BEGAN, {15, 15}}, {Code::CANCELLED, {15, 15}}}, "BC", true},
    };
    for (const TouchPath& path : paths) {
        SCOPED_TRACE(path.name);
        // Each path gets a fresh widget, which is removed at the end of the loop body, so widgets
        // from earlier cases never lie on top and swallow the touch.
        Widget* widget = button(scene);
        std::string events;
        testing::recordTouches(widget, &events);
        bool highlighted = false;
        for (const auto& [code, point] : path.steps) {
            touchAt(code, point.x, point.y);
            // Highlighting is sampled only after BEGAN and MOVED, because ENDED and CANCELLED both
            // clear it; the check after the loop confirms that no path leaves the widget
            // highlighted.
            if (code == Code::MOVED || code == Code::BEGAN) {
                highlighted = widget->isHighlighted();
            }
        }
        EXPECT_EQ(events, path.events);
        EXPECT_EQ(highlighted, path.highlightedAfterMove);
        EXPECT_FALSE(widget->isHighlighted());
        widget->removeFromParent();
    }
}

// touchAt flips y into the touch's own coordinates, and the widget reports its began and end
// positions in window points with y up again, so (12, 27) comes back unchanged.
TEST_F(WidgetTouchTest, BeganPositionIsInWindowPoints) {
    Widget* widget = button(scene);
    touchAt(Code::BEGAN, 12, 27);
    EXPECT_TRUE(near(widget->getTouchBeganPosition(), Vec2(12, 27)));
    touchAt(Code::ENDED, 13, 28);
    EXPECT_TRUE(near(widget->getTouchEndPosition(), Vec2(13, 28)));
}

// Each case spoils one link of a grandparent, parent, widget chain: the widget itself, or an
// ancestor that is disabled or hidden.
TEST_F(WidgetTouchTest, RefusedWhenItOrAnAncestorCannotTakeIt) {
    struct Case {
        const char* name;
        std::function<void(Widget* self, Widget* parent, Widget* grandparent)> spoil;
    };
    const Case cases[] = {
        {"disabled", [](Widget* self, Widget*, Widget*) { self->setEnabled(false); }},
        {"invisible", [](Widget* self, Widget*, Widget*) { self->setVisible(false); }},
        {"grandparent disabled", [](Widget*, Widget*, Widget* grandparent) { grandparent->setEnabled(false); }},
        {"parent invisible", [](Widget*, Widget* parent, Widget*) { parent->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* grandparent = Widget::create();
        Widget* parent = Widget::create();
        grandparent->addChild(parent);
        scene->addChild(grandparent);
        // With the anchor ignored, the two ancestors add no offset, so the button's rectangle
        // stays at (10, 10) to (30, 30) and tap(15, 15) hits it as it would on the bare scene.
        grandparent->ignoreAnchorPointForPosition(true);
        parent->ignoreAnchorPointForPosition(true);
        Widget* self = button(parent);
        std::string events;
        testing::recordTouches(self, &events);
        tap(15, 15);
        // The ASSERT stops the case if the untouched chain already refuses, so any refusal after
        // the spoil is caused by the spoil alone.
        ASSERT_EQ(events, "BE");  // takes it while all is well

        c.spoil(self, parent, grandparent);
        events.clear();
        tap(15, 15);
        EXPECT_EQ(events, "");
        EXPECT_FALSE(self->isHighlighted());
        grandparent->removeFromParent();
    }
}

// The layout is only 15 wide. The point (25, 25) lies on the button but right of the clip, so it
// is refused; (12, 12) lies inside both. Turning clipping off lets (25, 25) through.
TEST_F(WidgetTouchTest, ClippingLayoutRefusesTouchesOutsideItself) {
    Layout* clip = Layout::create();
    clip->setContentSize(Size(15, 40));  // (0, 0) to (15, 40)
    clip->setClippingType(Layout::ClippingType::SCISSOR);
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    Widget* widget = button(clip);
    std::string events;
    testing::recordTouches(widget, &events);

    tap(25, 25);  // on the widget, outside the layout
    EXPECT_EQ(events, "");
    EXPECT_TRUE(widget->isAffectByClipping());
    tap(12, 12);
    EXPECT_EQ(events, "BE");

    clip->setClippingEnabled(false);
    events.clear();
    tap(25, 25);
    EXPECT_EQ(events, "BE");
    EXPECT_FALSE(widget->isAffectByClipping());
}

// The widget added later is the one that takes the touch. aboveEvents is never cleared, so its
// staying at "BE" after the second tap shows that the disabled widget heard nothing new while the
// touch fell through to the one below.
TEST_F(WidgetTouchTest, TheTopWidgetSwallowsTheTouch) {
    Widget* below = button(scene);
    Widget* above = button(scene);
    std::string belowEvents;
    std::string aboveEvents;
    testing::recordTouches(below, &belowEvents);
    testing::recordTouches(above, &aboveEvents);
    tap(15, 15);
    EXPECT_EQ(aboveEvents, "BE");
    EXPECT_EQ(belowEvents, "");

    above->setTouchEnabled(false);
    tap(15, 15);
    EXPECT_EQ(aboveEvents, "BE");
    EXPECT_EQ(belowEvents, "BE");
}

// The lambda runs before the selector on each event. At BEGAN the target has recorded nothing yet,
// giving "callback()"; at ENDED it has recorded "b", giving "callback(b)". The reference count of
// 1 shows that the widget does not retain the target.
TEST_F(WidgetTouchTest, CallbackThenSelectorAndTheTargetIsNotRetained) {
    Widget* widget = button(scene);
    auto* target = new TouchTarget();
    std::string order;
    widget->addTouchEventListener([&order, target](Ref*, Widget::TouchEventType) {
        order += "callback(" + target->events + ")";
    });
    widget->addTouchEventListener(target, static_cast<Widget::SEL_TouchEvent>(&TouchTarget::onTouch));
    EXPECT_EQ(target->getReferenceCount(), 1u);
    tap(15, 15);
    EXPECT_EQ(order, "callback()callback(b)");
    EXPECT_EQ(target->events, "be");
    // The listener is cleared before the target is released, so the widget holds no pointer to a
    // freed target.
    widget->addTouchEventListener(nullptr, nullptr);
    target->release();
}

// The widget is detached from the scene inside its own ENDED callback. The test passes if the
// dispatch returns normally and the scene is left empty.
TEST_F(WidgetTouchTest, AWidgetRemovedByItsOwnCallbackSurvivesTheCall) {
    Widget* widget = button(scene);
    widget->addTouchEventListener([widget](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) {
            widget->removeFromParent();
        }
    });
    tap(15, 15);
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

// Asking for the state the widget is already in changes nothing, so pressed stays at 1. Once the
// widget is not bright, highlighting reports the disabled state again instead of the pressed one.
TEST_F(WidgetTouchTest, HighlightingTwiceChangesThePressStateOnce) {
    PressCountingWidget* widget = PressCountingWidget::create();
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);
    EXPECT_EQ(widget->normal, 1);  // init makes the widget bright
    widget->setHighlighted(true);
    widget->setHighlighted(true);
    EXPECT_EQ(widget->pressed, 1);
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::HIGHLIGHT);
    widget->setHighlighted(false);
    EXPECT_EQ(widget->normal, 2);
    widget->setBright(false);
    EXPECT_EQ(widget->disabled, 1);
    widget->setHighlighted(true);
    EXPECT_EQ(widget->disabled, 2);
    EXPECT_EQ(widget->pressed, 1);
}

// ---- Sizes and positions ----

class WidgetGeometryTest : public testing::WidgetTest {};

// The percent is the position divided by the parent's size: 50 / 200 = 0.25 and 25 / 100 = 0.25.
// If either dimension is zero or negative, the whole vector is zero, not only that axis.
TEST_F(WidgetGeometryTest, PositionPercentFollowsTheParentsSize) {
    struct Case {
        Size parentSize;
        Vec2 position;
        Vec2 percent;
    };
    const Case cases[] = {
        {Size(200, 100), Vec2(50, 25), Vec2(0.25f, 0.25f)},
        {Size(0, 100), Vec2(50, 25), Vec2::ZERO},
        {Size(200, -1), Vec2(50, 25), Vec2::ZERO},
    };
    for (const Case& c : cases) {
        Widget* parent = Widget::create();
        parent->ignoreContentAdaptWithSize(false);
        parent->setContentSize(c.parentSize);
        scene->addChild(parent);
        Widget* child = Widget::create();
        parent->addChild(child);
        child->setPosition(c.position);
        EXPECT_TRUE(child->getPositionPercent().equals(c.percent)) << c.parentSize.width << " x " << c.parentSize.height;
        parent->removeFromParent();
    }
}

// Worked numbers: in a 200 × 100 parent the size is 0.5 × 200 = 100 by 0.2 × 100 = 20, and the
// position is 0.1 × 200 = 20, 0.5 × 100 = 50. After resizing to 400 × 60 they become 200 × 12 at
// (40, 30).
TEST_F(WidgetGeometryTest, PercentSizeAndPositionFollowTheParent) {
    Widget* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(200, 100));
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.2f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.1f, 0.5f));
    parent->addChild(child);
    scene->addChild(parent);  // entering lays the child out
    EXPECT_TRUE(child->getContentSize().equals(Size(100, 20)));
    EXPECT_TRUE(near(child->getPosition(), Vec2(20, 50)));

    parent->setContentSize(Size(400, 60));
    EXPECT_TRUE(child->getContentSize().equals(Size(200, 12)));
    EXPECT_TRUE(near(child->getPosition(), Vec2(40, 30)));

    // An absolute child keeps its size and learns its share.
    Widget* fixed = Widget::create();
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setContentSize(Size(40, 30));
    fixed->setPosition(Vec2(100, 15));
    parent->addChild(fixed);
    // The absolute 40 × 30 child at (100, 15) in a 400 × 60 parent is given its shares: 40 / 400 =
    // 0.1, 30 / 60 = 0.5, 100 / 400 = 0.25 and 15 / 60 = 0.25.
    EXPECT_TRUE(fixed->getContentSize().equals(Size(40, 30)));
    EXPECT_TRUE(fixed->getSizePercent().equals(Vec2(0.1f, 0.5f)));
    EXPECT_TRUE(fixed->getPositionPercent().equals(Vec2(0.25f, 0.25f)));
}

TEST_F(WidgetGeometryTest, BoundariesFollowTheAnchor) {
    Widget* widget = Widget::create();
    widget->setContentSize(Size(40, 20));
    widget->setPosition(Vec2(100, 50));  // anchor (0.5, 0.5)
    // The boundaries run from the anchor by half the size: 100 − 20 = 80 and 100 + 20 = 120
    // across, 50 − 10 = 40 and 50 + 10 = 60 up.
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 40);
    EXPECT_FLOAT_EQ(widget->getTopBoundary(), 60);
}

// ---- Layout parameters and cloning ----

TEST_F(WidgetGeometryTest, EachKindOfParameterIsKeptAndTheLastIsCurrent) {
    Widget* widget = Widget::create();
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    auto* linear = ui::LinearLayoutParameter::create();
    auto* relative = ui::RelativeLayoutParameter::create();
    widget->setLayoutParameter(linear);
    widget->setLayoutParameter(relative);
    // Passing nullptr does not clear anything: the current parameter stays the last non-null one,
    // and the linear one is still held and can be made current again.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    widget->setLayoutParameter(linear);
    EXPECT_EQ(widget->getLayoutParameter(), linear);

    auto* newer = ui::LinearLayoutParameter::create();
    const unsigned held = linear->getReferenceCount();
    widget->setLayoutParameter(newer);  // replaces and lets go of the older one
    // The widget keeps one parameter per kind. A newer linear parameter takes the old one's slot
    // and drops one reference to it.
    EXPECT_EQ(linear->getReferenceCount(), held - 1);
}

TEST_F(WidgetGeometryTest, CloneCopiesPropertiesParametersAndWidgetChildren) {
    Widget* model = Widget::create();
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(30, 40));
    model->setPosition(Vec2(5, 6));
    model->setTag(9);
    model->setName("model");
    model->setEnabled(false);
    model->setTouchEnabled(true);
    model->setFlippedX(true);
    auto* relative = ui::RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    relative->setMargin(ui::Margin(1, 2, 3, 4));
    model->setLayoutParameter(ui::LinearLayoutParameter::create());
    model->setLayoutParameter(relative);
    TouchTarget target;
    model->addTouchEventListener(&target, static_cast<Widget::SEL_TouchEvent>(&TouchTarget::onTouch));
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);
    // The clone is expected to copy only widget children, so the copy has one child, not two.
    model->addChild(testing::SceneRoot::create());  // not a widget: not cloned

    Widget* copy = model->clone();
    EXPECT_TRUE(copy->getContentSize().equals(Size(30, 40)));
    EXPECT_TRUE(copy->getPosition().equals(Vec2(5, 6)));
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_NE(copy->getTouchListener(), nullptr);
    EXPECT_TRUE(copy->isFlippedX());
    // Cloning copies the listener but adds no reference to the selector's target.
    EXPECT_EQ(target.getReferenceCount(), 1u);

    auto* copiedRelative = dynamic_cast<ui::RelativeLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedRelative, nullptr);
    // The layout parameter is copied as a new object that carries the same relative name and
    // margin.
    EXPECT_NE(copiedRelative, relative);
    EXPECT_EQ(copiedRelative->getRelativeName(), "r");
    EXPECT_TRUE(copiedRelative->getMargin().equals(ui::Margin(1, 2, 3, 4)));

    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
    EXPECT_NE(copy->getChildren().at(0), child);
    // Both listeners are cleared because the target lives on the stack and is gone when the test
    // returns.
    model->addTouchEventListener(nullptr, nullptr);
    copy->addTouchEventListener(nullptr, nullptr);
}

// ---- Focus ----

class WidgetFocusTest : public testing::WidgetTest {
protected:
    // Removes any focus listener a test registered, before the base fixture replaces the scene.
    void TearDown() override {
        if (focusListener != nullptr) {
            dispatcher->removeEventListener(focusListener);
        }
        testing::WidgetTest::TearDown();
    }
    EventListener* focusListener = nullptr;
};

TEST_F(WidgetFocusTest, FocusMovesAndIsAnnounced) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    scene->addChild(a);
    scene->addChild(b);

    // Focus events reach no listener kind; the dispatch itself must not fail.
    a->requestFocus();
    EXPECT_TRUE(a->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);

    b->requestFocus();
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);

    // A loser that is not focused is taken to mean the focused widget.
    a->dispatchFocusEvent(a, a);
    EXPECT_TRUE(a->isFocused());
    EXPECT_FALSE(b->isFocused());

    // A destroyed focused widget is forgotten.
    a->removeFromParent();
    // Clearing the pool destroys a, which is already detached, and the current focused widget
    // becomes null instead of pointing at it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(WidgetFocusTest, HorizontalLayoutMovesFocusAndWrapsWithLoopFocus) {
    // Three 20-wide items fill the 60-wide horizontal row; each findNextFocusedWidget call here
    // also moves the focus to the widget it returns.
    Layout* row = Layout::create();
    row->setLayoutType(Layout::Type::HORIZONTAL);
    row->setContentSize(Size(60, 20));
    Widget* items[3];
    for (Widget*& item : items) {
        item = Widget::create();
        item->setContentSize(Size(20, 20));
        row->addChild(item);
    }
    scene->addChild(row);
    items[0]->requestFocus();

    using Direction = Widget::FocusDirection;
    EXPECT_EQ(items[0]->findNextFocusedWidget(Direction::RIGHT, items[0]), items[1]);
    EXPECT_TRUE(items[1]->isFocused());
    EXPECT_EQ(items[1]->findNextFocusedWidget(Direction::RIGHT, items[1]), items[2]);
    // Past the end without loop focus, the focus stays.
    EXPECT_EQ(items[2]->findNextFocusedWidget(Direction::RIGHT, items[2]), items[2]);
    EXPECT_EQ(items[2]->findNextFocusedWidget(Direction::LEFT, items[2]), items[1]);

    // A disabled-for-focus widget is skipped.
    items[0]->setFocusEnabled(false);
    EXPECT_EQ(items[1]->findNextFocusedWidget(Direction::LEFT, items[1]), items[1]);

    // With looping on and items[0] still unable to take focus, moving right from the last item
    // wraps past items[0] to items[1]. Once items[0] is enabled again, the same move lands on
    // items[0].
    row->setLoopFocus(true);
    items[2]->requestFocus();
    EXPECT_EQ(items[2]->findNextFocusedWidget(Direction::RIGHT, items[2]), items[1]);
    items[0]->setFocusEnabled(true);
    items[2]->requestFocus();
    EXPECT_EQ(items[2]->findNextFocusedWidget(Direction::RIGHT, items[2]), items[0]);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), items[0]);

    // Up and down leave a one-row layout alone.
    EXPECT_EQ(items[0]->findNextFocusedWidget(Direction::UP, items[0]), items[0]);
}

TEST_F(WidgetFocusTest, TheNextFocusCallbackDecides) {
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    scene->addChild(a);
    scene->addChild(b);
    a->requestFocus();
    // The callback answers only DOWN, with b. Any other direction gets nullptr.
    a->onNextFocusedWidget = [b](Widget::FocusDirection direction) {
        return direction == Widget::FocusDirection::DOWN ? b : nullptr;
    };
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::DOWN, a), b);
    EXPECT_TRUE(b->isFocused());
    // Without an answer, an unfocused widget hands back the current one.
    EXPECT_EQ(a->findNextFocusedWidget(Widget::FocusDirection::UP, nullptr), nullptr);
}

}  // namespace
}  // namespace tovik
