// Menus under real touches: the event dispatcher delivers each touch to the menus of a running
// scene, which claim, press, release and activate their items.
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/2d/ActionManager.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItem.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/MenuItemSprite.h"
#include "tovik/2d/Scene.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/GLView.h"

namespace tovik {
namespace {

// The window size every test runs in: SetUp installs it and TearDown puts the previous size back,
// because the Director is one object shared by the whole test process.
constexpr float kWinWidth = 320;
constexpr float kWinHeight = 480;

// Logs "<name>.selected", "<name>.unselected" and, through its callback, "<name>.activated".
class RecordingItem : public MenuItem {
public:
    // A menu item's anchor is its centre by default (see ItemRectIsItsContentInTheParentsSpace),
    // so putting the item at the area's midpoint makes its rect() equal to the area. For example,
    // Rect(100, 0, 100, 100) puts B at (150, 50).
    static RecordingItem* create(const std::string& name, Log* log, const Rect& area) {
        auto* item = new RecordingItem(log);
        // The callback copies the name and keeps the log pointer, so it refers to the item only
        // through the sender it ignores. The log must outlive the item, which holds for the
        // fixture's log.
        item->initWithCallback([log, name](Ref*) { log->push_back(name + ".activated"); });
        item->setName(name);
        item->setContentSize(area.size);
        item->setPosition(area.getMidX(), area.getMidY());
        // The pool owns the item until a menu adds it; the private constructor makes create the
        // only way to get one.
        item->autorelease();
        return item;
    }
    // The base call runs first so isSelected() has already changed when the entry is logged. The
    // log's order is therefore the order in which the menu makes its calls.
    void selected() override {
        MenuItem::selected();
        _log->push_back(getName() + ".selected");
    }
    void unselected() override {
        MenuItem::unselected();
        _log->push_back(getName() + ".unselected");
    }

private:
    // The log is borrowed, not owned; create is the only caller.
    explicit RecordingItem(Log* log) : _log(log) {}
    Log* _log;
};

// A plain node of a given size: the menu items show any node.
Node* plainNode() {
    // An initialised, autoreleased node with no content; it lives only as long as a parent holds
    // it once the pool drains.
    auto* node = new Node();
    node->init();
    node->autorelease();
    return node;
}

// MenuItemLabel and MenuItemSprite take their content size from the node they show, so this size
// becomes the item's touch area.
Node* box(float width, float height) {
    Node* node = plainNode();
    node->setContentSize(Size(width, height));
    return node;
}

class MenuTest : public NodeTest {
protected:
    // Order matters: the window size is set before the scene is created, and setNextScene is
    // called directly so the scene is running without drawing a frame.
    void SetUp() override {
        Director* director = Director::getInstance();
        savedWinSize = director->getWinSize();
        director->setWinSizeFromView(Size(kWinWidth, kWinHeight));
        dispatcher = director->getEventDispatcher();
        // The dispatcher belongs to the shared Director and must be on for dispatchEvent to
        // deliver the test touches.
        dispatcher->setEnabled(true);
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();

        // Below every menu: sees the touches no menu swallowed.
        auto* below = EventListenerTouchOneByOne::create();
        // It returns false, so it never claims a touch. Only the beginning of an unclaimed touch
        // is logged, giving exactly one "below.began" per such touch.
        below->onTouchBegan = [this](Touch*, Event*) {
            log.push_back("below.began");
            return false;
        };
        // A positive fixed priority puts this listener after the scene-graph listeners the menus
        // register, so menus always get the first chance at a touch.
        dispatcher->addEventListenerWithFixedPriority(below, 1);
        belowListener = below;
    }
    void TearDown() override {
        // The listener is removed because the dispatcher outlives this fixture and would otherwise
        // call a lambda whose this is gone.
        dispatcher->removeEventListener(belowListener);
        Director::getInstance()->setWinSizeFromView(savedWinSize);
        NodeTest::TearDown();
    }

    // Sends one touch phase at a point in GL coordinates (y up), as the GL view would.
    void send(EventTouch::EventCode code, float x, float y) {
        // Every phase reuses the one Touch member with id 0, so press, moveTo and lift form a
        // single continuing touch.
        const Vec2 inView = toView(x, y);
        touch.setTouchInfo(0, inView.x, inView.y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        dispatcher->dispatchEvent(&event);
    }
    // The view point that the director maps back to (x, y): through its projection and the
    // attached view's design size, whichever view an earlier test of this process left attached.
    static Vec2 toView(float x, float y) {
        // This undoes the director's view-to-GL conversion. For example, with a projection that
        // maps the 320 x 480 window onto clip space and a design size of 320 x 480, GL (50, 50)
        // gives NDC (-0.6875, -0.7917) and so view (50, 430).
        Director* director = Director::getInstance();
        Mat4 transform;
        Mat4::multiply(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION),
                       director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), &transform);
        Vec4 clip;
        transform.transformVector(Vec4(x, y, 0, 1), &clip);
        GLView* view = director->getOpenGLView();
        const Size viewSize = view != nullptr ? view->getDesignResolutionSize() : director->getWinSize();
        // The division by w covers a perspective projection. The y term is flipped because view y
        // grows downward.
        return Vec2((clip.x / clip.w + 1) / 2 * viewSize.width, (1 - clip.y / clip.w) / 2 * viewSize.height);
    }
    void press(float x, float y) { send(EventTouch::EventCode::BEGAN, x, y); }
    void moveTo(float x, float y) { send(EventTouch::EventCode::MOVED, x, y); }
    void lift(float x, float y) { send(EventTouch::EventCode::ENDED, x, y); }
    void cancel(float x, float y) { send(EventTouch::EventCode::CANCELLED, x, y); }

    // A menu's origin starts at the window's centre; the tests place items in window
    // coordinates, so their menus sit at the window's origin.
    Menu* place(Menu* menu, Node* parent = nullptr, int z = 0) {
        // The menu is moved to the window's origin so that an item's position in menu space equals
        // its window position, which is what the Rect areas and touch points use.
        menu->setPosition(Vec2::ZERO);
        (parent != nullptr ? parent : scene)->addChild(menu, z);
        return menu;
    }

    // Steps the running actions through 60 Hz frames covering `seconds`. A just-started action
    // spends its first step at progress 0, so a zero step goes first.
    static void advance(float seconds) {
        // The 0.001 s slack keeps float accumulation from dropping the last frame. advance(0.1f)
        // runs the zero step plus 7 frames (0.117 s), and advance(0.04f) runs the zero step plus 3
        // frames (0.05 s).
        ActionManager* actions = Director::getInstance()->getActionManager();
        actions->update(0);
        for (float elapsed = 0; elapsed < seconds + 0.001f; elapsed += 1 / 60.0f) {
            actions->update(1 / 60.0f);
        }
    }

    Size savedWinSize;
    EventDispatcher* dispatcher = nullptr;
    EventListener* belowListener = nullptr;
    Scene* scene = nullptr;
    // This is the single touch behind send; its id stays 0 across every phase of every test.
    Touch touch;
};

struct Point {
    float x, y;
};

struct GestureCase {
    const char* name;
    std::vector<Point> path;  // pressed at the first point, moved through the rest, lifted at the last
    // The complete log of the gesture, including any entry from the listener below.
    Log expected;
};

// Items: A at (0..100, 0..100), B at (100..200, 0..100), C over the right half of B and beyond
// (150..250, 0..100), added last so it is drawn on top.
TEST_F(MenuTest, GesturesPressReleaseAndActivateTheItemUnderTheFinger) {
    // "slide from A onto B" moves to x = 120, which is inside B but left of C's 150. "overlap"
    // presses at x = 170, inside both B and C; C wins because Menu::create gives later items
    // higher z (A 0, B 1, C 2). "outside" claims nothing, so only below.began is logged.
    const std::vector<GestureCase> cases = {
        {"tap", {{50, 50}}, {"A.selected", "A.unselected", "A.activated"}},
        {"tap and slide off", {{50, 50}, {50, 200}}, {"A.selected", "A.unselected"}},
        {"slide off and back", {{50, 50}, {50, 200}, {60, 60}}, {"A.selected", "A.unselected", "A.selected", "A.unselected", "A.activated"}},
        {"slide from A onto B", {{50, 50}, {120, 50}}, {"A.selected", "A.unselected", "B.selected", "B.unselected", "B.activated"}},
        {"overlap: the item on top wins", {{170, 50}}, {"C.selected", "C.unselected", "C.activated"}},
        {"move within the item", {{10, 10}, {90, 90}}, {"A.selected", "A.unselected", "A.activated"}},
        {"outside every item: passed on", {{50, 300}}, {"below.began"}},
    };
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
    RecordingItem* b = RecordingItem::create("B", &log, Rect(100, 0, 100, 100));
    RecordingItem* c = RecordingItem::create("C", &log, Rect(150, 0, 100, 100));
    Menu* menu = place(Menu::create(a, b, c, nullptr));
    // The loop below reuses this one menu across all cases, so a case that left an item pressed
    // would spoil the next; the per-case state checks catch that.
    ASSERT_EQ(menu->getChildrenCount(), 3);

    for (const GestureCase& gesture : cases) {
        SCOPED_TRACE(gesture.name);
        log.clear();
        press(gesture.path.front().x, gesture.path.front().y);
        for (size_t i = 1; i < gesture.path.size(); ++i) {
            moveTo(gesture.path[i].x, gesture.path[i].y);
        }
        lift(gesture.path.back().x, gesture.path.back().y);
        EXPECT_EQ(log, gesture.expected);
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
        EXPECT_EQ(menu->getSelectedItem(), nullptr) << "nothing stays pressed after the touch";
        // The casts give the initializer list one element type.
        for (MenuItem* item : {static_cast<MenuItem*>(a), static_cast<MenuItem*>(b), static_cast<MenuItem*>(c)}) {
            EXPECT_FALSE(item->isSelected());
        }
    }
}

// A cancel releases the pressed item like an end does, but the callback is never called.
TEST_F(MenuTest, CancelledTouchReleasesWithoutActivating) {
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
    place(Menu::create(a, nullptr));
    press(50, 50);
    cancel(50, 50);
    EXPECT_EQ(log, (Log{"A.selected", "A.unselected"}));
}

struct RefusalCase {
    const char* name;
    std::function<void(Menu* menu, Node* holder, MenuItem* item)> arrange;
};

// In each case the touch reaches the listener below: the menu claims nothing.
TEST_F(MenuTest, TouchesTheMenuCannotServeAreLeftToOthers) {
    // Each arrangement stops the menu from claiming the touch. The last one shows that an
    // ancestor's visibility counts as well as the menu's own.
    const std::vector<RefusalCase> cases = {
        {"disabled item", [](Menu*, Node*, MenuItem* item) { item->setEnabled(false); }},
        {"hidden item", [](Menu*, Node*, MenuItem* item) { item->setVisible(false); }},
        {"disabled menu", [](Menu* menu, Node*, MenuItem*) { menu->setEnabled(false); }},
        {"hidden menu", [](Menu* menu, Node*, MenuItem*) { menu->setVisible(false); }},
        {"hidden ancestor", [](Menu*, Node* holder, MenuItem*) { holder->setVisible(false); }},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // A fresh holder, menu and item per case, so a case's arrangement cannot leak into the
        // next. Removing the holder at the end clears (50, 50) for the following case.
        Node* holder = plainNode();
        RecordingItem* item = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
        Menu* menu = place(Menu::create(item, nullptr), holder);
        scene->addChild(holder);
        refusal.arrange(menu, holder, item);

        log.clear();
        press(50, 50);
        lift(50, 50);
        // Press plus lift yields one entry because the listener below logs only the beginning of a
        // touch.
        EXPECT_EQ(log, Log{"below.began"});
        scene->removeChild(holder);
    }
}

TEST_F(MenuTest, OneTouchAtATimeIsTracked) {
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
    RecordingItem* b = RecordingItem::create("B", &log, Rect(100, 0, 100, 100));
    place(Menu::create(a, b, nullptr));
    press(50, 50);

    Touch second;
    // The second touch is given straight in view coordinates, y measured from the top, bypassing
    // toView. While touch 0 is tracked, the menu leaves this touch to the listener below, as the
    // expected log shows.
    second.setTouchInfo(1, 150, kWinHeight - 50);
    EventTouch event;
    event.setTouches({&second});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    event.setEventCode(EventTouch::EventCode::ENDED);
    dispatcher->dispatchEvent(&event);

    lift(50, 50);
    // A's release and activation come after the second touch, so the first touch's tracking
    // survived the interruption.
    EXPECT_EQ(log, (Log{"A.selected", "below.began", "A.unselected", "A.activated"}));
}

TEST_F(MenuTest, MenusStackedByZServeTheTopOneFirst) {
    RecordingItem* lower = RecordingItem::create("lower", &log, Rect(0, 0, 200, 100));
    RecordingItem* upper = RecordingItem::create("upper", &log, Rect(0, 0, 100, 100));
    // The upper menu is added first: only its z order puts it on top.
    place(Menu::create(upper, nullptr), scene, 2);
    // The lower item spans 0..200 and the upper 0..100. A touch at x = 150 hits none of the upper
    // menu's items, so that menu leaves it to the lower menu.
    place(Menu::create(lower, nullptr), scene, 1);

    press(50, 50);
    lift(50, 50);
    EXPECT_EQ(log, (Log{"upper.selected", "upper.unselected", "upper.activated"})) << "the covered menu sees nothing";

    log.clear();
    press(150, 50);
    lift(150, 50);
    EXPECT_EQ(log, (Log{"lower.selected", "lower.unselected", "lower.activated"}))
        << "a touch beside the upper menu's items falls through to the lower menu";
}

// The callback takes away the menu, the item, or the whole scene while the menu handles the
// touch; the menu must finish without touching freed memory (the sanitizer build checks).
TEST_F(MenuTest, CallbackMayRemoveTheMenuOrTheScene) {
    struct Case {
        const char* name;
        std::function<void(Scene*, Menu*, MenuItem*)> remove;
    };
    const std::vector<Case> cases = {
        {"the scene itself", [](Scene*, Menu*, MenuItem*) {
             // setNextScene is called directly so the replacement takes effect inside the callback
             // rather than on a later frame.
             Director* director = Director::getInstance();
             director->replaceScene(Scene::create());
             director->setNextScene();
         }},
        {"the menu from its parent", [](Scene*, Menu* menu, MenuItem*) { menu->removeFromParent(); }},
        {"the item from the menu", [](Scene*, Menu*, MenuItem* item) { item->removeFromParent(); }},
        {"every child of the scene", [](Scene* s, Menu*, MenuItem*) { s->removeAllChildren(); }},
    };
    for (const Case& removal : cases) {
        SCOPED_TRACE(removal.name);
        // After the "scene itself" case this is the replacement scene, so each case uses the scene
        // that is running now, not the fixture's scene member.
        Scene* current = Director::getInstance()->getRunningScene();
        int calls = 0;
        Menu* menu = nullptr;
        // The callback captures menu by reference, so it sees the value assigned on the place line
        // below.
        MenuItemLabel* item = MenuItemLabel::create(box(100, 100), [&](Ref* sender) {
            ++calls;
            removal.remove(current, menu, static_cast<MenuItem*>(sender));
        });
        item->setPosition(50, 50);
        menu = place(Menu::create(item, nullptr), current);
        // The autorelease pool must not keep them alive: only the scene holds them now.
        PoolManager::getInstance()->getCurrentPool()->clear();

        press(50, 50);
        lift(50, 50);
        EXPECT_EQ(calls, 1);
        press(50, 50);
        lift(50, 50);
        // The second tap lands where nothing is reachable any more, so the call count stays at 1.
        EXPECT_EQ(calls, 1) << "the removed item is not reachable any more";
    }
}

TEST_F(MenuTest, RemovingThePressedItemForgetsIt) {
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
    Menu* menu = place(Menu::create(a, nullptr));
    press(50, 50);
    // The item is removed while the touch is being tracked. The menu forgets it at once, so no
    // unselected or activated entry follows.
    menu->removeChild(a);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    lift(50, 50);
    EXPECT_EQ(log, Log{"A.selected"}) << "nothing is released or activated";
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
}

TEST_F(MenuTest, LeavingTheSceneReleasesThePressedItem) {
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 100, 100));
    Menu* menu = place(Menu::create(a, nullptr));
    press(50, 50);
    // The retain keeps the menu alive after leaving its parent so that its state can still be
    // read; the release at the end balances it.
    menu->retain();
    menu->removeFromParent();  // onExit while tracking
    EXPECT_EQ(log, (Log{"A.selected", "A.unselected"}));
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
}

TEST_F(MenuTest, MenuFillsTheWindowAndOrdersItsItems) {
    RecordingItem* a = RecordingItem::create("A", &log, Rect(0, 0, 10, 10));
    RecordingItem* b = RecordingItem::create("B", &log, Rect(0, 0, 10, 10));
    Menu* menu = Menu::create(a, b, nullptr);
    // A new menu fills the window and sits at its centre with the anchor ignored, which is why
    // place moves it back to the origin.
    EXPECT_TRUE(menu->getContentSize().equals(Size(kWinWidth, kWinHeight)));
    EXPECT_EQ(menu->getPosition(), Vec2(kWinWidth / 2, kWinHeight / 2));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    // Menu::create gives items z orders 0, 1, ... in argument order; that order decides which
    // overlapping item wins.
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_FALSE(menu->isTouchEnabled()) << "the menu's listener is its own, not the layer's";
    menu->setOpacityModifyRGB(true);
    EXPECT_FALSE(menu->isOpacityModifyRGB());
    menu->setTag(4);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 4>");
    a->setTag(5);
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 5>");

    // Create with no items still returns a menu.
    Menu* empty = Menu::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);
}

TEST_F(MenuTest, ItemRectIsItsContentInTheParentsSpace) {
    // rect() is the position minus anchor times size. With the default centre anchor that is (100
    // - 20, 50 - 10) = (80, 40); with anchor (0, 1) it is (100 - 0, 50 - 20) = (100, 30).
    MenuItem* item = MenuItem::create();
    item->setContentSize(Size(40, 20));
    item->setPosition(100, 50);
    const Rect centred = item->rect();
    EXPECT_EQ(centred.origin, Vec2(80, 40));
    EXPECT_TRUE(centred.size.equals(Size(40, 20)));
    item->setAnchorPoint(Vec2(0, 1));
    EXPECT_EQ(item->rect().origin, Vec2(100, 30));
}

// ---- Label items ----

TEST_F(MenuTest, LabelItemZoomsWhilePressedAndSnapsBackWhenActivated) {
    int calls = 0;
    float scaleInCallback = 0;
    MenuItemLabel* item = nullptr;
    // item is declared before the lambda and captured by reference, so the callback reads the
    // item's scale at the moment it runs.
    item = MenuItemLabel::create(box(100, 50), [&](Ref*) {
        ++calls;
        scaleInCallback = item->getScale();
    });
    item->setPosition(50, 25);
    // Starting at 0.5 shows that the zoom is relative to the scale at the press: 0.5 × 1.2 = 0.6.
    item->setScale(0.5f);
    place(Menu::create(item, nullptr));
    EXPECT_EQ(item->getLabel()->getAnchorPoint(), Vec2::ZERO);
    EXPECT_TRUE(item->getContentSize().equals(Size(100, 50)));

    press(50, 25);
    // The zoom action carries this tag; it is how the item later finds and replaces a running
    // zoom.
    ASSERT_NE(item->getActionByTag(MenuItemLabel::kZoomActionTag), nullptr);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 0.6f) << "1.2 times the scale at the press";

    lift(50, 25);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(scaleInCallback, 0.5f) << "back at once, before the callback";
    EXPECT_EQ(item->getNumberOfRunningActions(), 0) << "the shrink started on release is stopped";
}

TEST_F(MenuTest, LabelItemShrinksBackWhenTheFingerLeavesAndNeverCompounds) {
    MenuItemLabel* item = MenuItemLabel::create(box(100, 100), nullptr);
    item->setPosition(50, 50);
    place(Menu::create(item, nullptr));

    press(50, 50);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);

    moveTo(50, 300);  // off: shrinks back over 0.1 s
    // The zero step plus 3 frames is 0.05 s of the 0.1 s shrink, so the scale sits strictly
    // between 1.0 and 1.2.
    advance(0.04f);
    const float halfway = item->getScale();
    EXPECT_GT(halfway, 1.0f);
    EXPECT_LT(halfway, 1.2f);

    moveTo(50, 50);  // back on during the shrink: zooms from the first press's scale
    advance(0.1f);
    // Compounding would give 1.2 times the intermediate scale, about 1.32; the item zooms from the
    // scale saved at the first press instead.
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f) << "not 1.2 times the intermediate scale";

    cancel(50, 50);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
}

TEST_F(MenuTest, DisabledLabelItemTakesTheDisabledColourAndGivesItBack) {
    Node* label = box(10, 10);
    MenuItemLabel* item = MenuItemLabel::create(label, nullptr);
    // This colour is the one the item must give back when it is enabled again.
    item->setColor(Color3B(200, 10, 20));

    item->setEnabled(false);
    // Disabling swaps in the grey (126, 126, 126) and keeps the item's own colour aside.
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(label->getDisplayedColor(), Color3B(126, 126, 126)) << "the colour cascades to the label";
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126)) << "disabling twice keeps the first backup";

    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(200, 10, 20));
    EXPECT_EQ(label->getDisplayedColor(), Color3B(200, 10, 20));

    // A disabled label neither zooms nor activates.
    int calls = 0;
    item->setCallback([&](Ref*) { ++calls; });
    item->setEnabled(false);
    // selected and activate are called directly, bypassing the menu, to show that the item itself
    // refuses while disabled.
    item->selected();
    item->activate();
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(MenuTest, ReplacingTheLabelRemovesTheOldOne) {
    Node* first = box(10, 10);
    MenuItemLabel* item = MenuItemLabel::create(first, nullptr);
    Node* second = box(30, 20);
    item->setLabel(second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), item);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    item->setLabel(second);
    EXPECT_EQ(second->getParent(), item) << "setting the same label again keeps it";
    EXPECT_EQ(item->getChildrenCount(), 1);
}

// ---- Sprite items ----

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
    struct Case {
        const char* name;
        // The flags say whether the selected and disabled images are passed at all, or nullptr.
        bool withSelected;
        bool withDisabled;
        bool enabled;
        bool pressed;
        const char* shown;  // n normal, s selected, d disabled
    };
    const std::vector<Case> cases = {
        {"at rest", true, true, true, false, "n"},
        {"pressed", true, true, true, true, "s"},
        {"pressed without a selected image", false, true, true, true, "n"},
        {"disabled", true, true, false, false, "d"},
        {"disabled without a disabled image", true, false, false, false, "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* normal = box(60, 40);
        Node* selected = c.withSelected ? box(10, 10) : nullptr;
        Node* disabled = c.withDisabled ? box(10, 10) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
        EXPECT_TRUE(item->getContentSize().equals(Size(60, 40))) << "the normal image's size";
        EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), normal);
        EXPECT_EQ(normal->getAnchorPoint(), Vec2::ZERO);
        item->setEnabled(c.enabled);
        if (c.pressed) {
            item->selected();
        }
        // The letters are built in the fixed order n, s, d, so an exact match also proves only one
        // image is visible.
        std::string shown;
        if (normal->isVisible()) shown += "n";
        if (selected != nullptr && selected->isVisible()) shown += "s";
        if (disabled != nullptr && disabled->isVisible()) shown += "d";
        EXPECT_EQ(shown, c.shown);
        if (c.pressed) {
            item->unselected();
            EXPECT_TRUE(normal->isVisible());
            EXPECT_FALSE(selected != nullptr && selected->isVisible());
        }
    }
}

TEST_F(MenuTest, DisabledSpriteItemLooksTheSameButNeverReacts) {
    Node* normal = box(100, 100);
    // This is the overload with a selected image and a callback but no disabled image, so the
    // normal image stays visible while disabled.
    auto* item = MenuItemSprite::create(normal, box(100, 100), [this](Ref*) { log.push_back("activated"); });
    item->setPosition(50, 50);
    item->setEnabled(false);
    place(Menu::create(item, nullptr));
    EXPECT_TRUE(normal->isVisible());

    press(50, 50);
    lift(50, 50);
    // A disabled item does not claim the touch, so it reaches the listener below.
    EXPECT_EQ(log, Log{"below.began"});

    item->setEnabled(true);
    log.clear();
    press(50, 50);
    lift(50, 50);
    EXPECT_EQ(log, Log{"activated"});
}

TEST_F(MenuTest, SpriteItemImagesAreReplacedNotDuplicated) {
    Node* normal = box(60, 40);
    Node* selected = box(10, 10);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected);
    Node* wider = box(80, 40);
    // The replaced normal image is detached, and the item's size follows the new normal image.
    item->setNormalImage(wider);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(80, 40)));

    // Setting the current selected image again, or the image already used as normal, leaves the
    // children unchanged, as the next checks show.
    item->setSelectedImage(selected);  // the current one again
    item->setSelectedImage(wider);     // already the normal image
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(selected->getParent(), item);
    EXPECT_EQ(item->getChildrenCount(), 2);

    // Passing nullptr detaches the selected image and leaves only the normal one.
    item->setSelectedImage(nullptr);
    EXPECT_EQ(selected->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1);
}

}  // namespace
}  // namespace tovik
