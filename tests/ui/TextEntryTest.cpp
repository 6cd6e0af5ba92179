// Keyboard input on the GL view and the platform text entry: text and compositions reaching the
// IME dispatcher or the focused field, the keyboard's notifications, the maximum length, and
// return ending the editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "tovik/base/Scheduler.h"
#include "tovik/platform/IMEDelegate.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/IMEDispatcher.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/ui/linux/TKEditBoxImplIOS_objc.h"

namespace tovik {
namespace {

using Kind = GLHost::TextInput::Kind;
using ui::TKCustomUITextField;
using ui::TKEditBoxImplIOS_objc;

// A text-input receiver that writes down what reaches it.
class RecordingReceiver : public IMEDelegate {
public:
    RecordingReceiver() {
        IMEDispatcher::sharedDispatcher()->addDelegate(this);
        IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
    }
    void insertText(const char* text, size_t length) override { log.push_back("insert " + std::string(text, length)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { record("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { record("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { record("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { record("didHide", info); }

    std::vector<std::string> log;
    IMEKeyboardNotificationInfo last;

private:
    void record(const char* what, IMEKeyboardNotificationInfo& info) {
        log.push_back(what);
        last = info;
    }
};

// The engine-side edit box: its delegate's calls and its own, in one log.
class RecordingEditBox : public ui::TKEditBoxImpl, public ui::TKEditBoxDelegate {
public:
    // As the owner of a platform box does, it takes the field away and lets go of the box.
    ~RecordingEditBox() override {
        if (box != nullptr) {
            box->setEditBox(nullptr);
            box->closeKeyboard();
        }
    }
    ui::TKEditBoxDelegate* getDelegate() override { return this; }
    Node* getEditBox() override { return nullptr; }
    int getMaxLength() override { return maxLength; }
    std::string getText() override { return box != nullptr ? box->getTextField()->getText() : std::string(); }
    void editBoxEditingDidEnd(const std::string& text) override { log.push_back("impl ended " + text); }
    void onEndEditing() override { log.push_back("impl onEndEditing"); }

    void editBoxEditingDidBegin() override { log.push_back("began"); }
    void editBoxEditingDidEnd() override { log.push_back("ended"); }
    void editBoxReturn() override { log.push_back("return"); }
    void editBoxTextChanged(const std::string& text) override { log.push_back("changed " + text); }

    int maxLength = -1;
    TKEditBoxImplIOS_objc* box = nullptr;
    std::vector<std::string> log;
};

class TextEntryTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        testing::WidgetTest::SetUp();
        view = gl->view();
    }
    void TearDown() override {
        // Leave the shared view as it was found: no keyboard, no fields.
        view->resignFirstResponder();
        while (!view->getSubviews().empty()) {
            view->removeSubview(view->getSubviews().at(0));
        }
        Director::getInstance()->getScheduler()->update(0);
        testing::WidgetTest::TearDown();
    }
    void type(Kind kind, const std::string& text = std::string()) { view->handleTextInput({kind, text}); }

    TKEAGLView* view = nullptr;
};

TEST_F(TextEntryTest, TheViewSendsTextToTheIMEDispatcher) {
    RecordingReceiver receiver;
    EXPECT_TRUE(view->isUseUITextField());
    type(Kind::Commit, "ignored");  // nobody has the keyboard yet
    EXPECT_FALSE(view->canBecomeFirstResponder());

    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(view->isUseUITextField());
    EXPECT_TRUE(view->isKeyboardShown());
    receiver.log.clear();

    type(Kind::Commit, "hé");
    type(Kind::DeleteBackward);
    type(Kind::Compose, "ni");     // an input method composing
    EXPECT_EQ(view->getMarkedText(), "ni");
    type(Kind::Compose, "你");
    type(Kind::Commit, "你好");    // the composition committed
    EXPECT_FALSE(view->hasMarkedText());
    type(Kind::Return);
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"insert hé", "delete", "insert 你好", "insert \n"}));

    // A composition the view is left with goes out as text when unmarked.
    type(Kind::Compose, "か");
    view->unmarkText();
    EXPECT_EQ(receiver.log.back(), "insert か");
    EXPECT_FALSE(view->hasMarkedText());

    view->resignFirstResponder();
    EXPECT_TRUE(view->isUseUITextField());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(receiver.log.back(), "didHide");
}

// The engine opens and closes the keyboard through the GL view: open makes the platform view
// first responder, so that typed text reaches the IME dispatcher; closed makes it resign.
TEST_F(TextEntryTest, TheGLViewsKeyboardStateMakesThePlatformViewFirstResponderOrResign) {
    RecordingReceiver receiver;
    GLView* glView = Director::getInstance()->getOpenGLView();
    ASSERT_EQ(glView->getEAGLView(), view);
    glView->setIMEKeyboardState(true);
    EXPECT_FALSE(view->isUseUITextField());
    EXPECT_TRUE(view->isKeyboardShown());
    type(Kind::Commit, "a");
    glView->setIMEKeyboardState(false);
    EXPECT_TRUE(view->isUseUITextField());
    EXPECT_FALSE(view->isKeyboardShown());
    type(Kind::Commit, "b");  // nobody holds the keyboard now
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"willShow", "didShow", "insert a", "willHide", "didHide"}));
}

TEST_F(TextEntryTest, KeyboardNotificationsArriveInDesignPointsWithTheCaretAboveTheKeyboard) {
    RecordingReceiver receiver;
    // The 64 x 64 view at one pixel per point: the keyboard is half the view high.
    view->becomeFirstResponder();
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"willShow", "didShow"}));
    EXPECT_TRUE(receiver.last.begin.equals(Rect(0, -32, 64, 32)));
    EXPECT_TRUE(receiver.last.end.equals(Rect(0, 0, 64, 32)));
    EXPECT_FLOAT_EQ(receiver.last.duration, TKEAGLView::kKeyboardAnimationDuration);
    ASSERT_NE(view->getKeyboardShowNotification(), nullptr);
    // y := H - (y + height + the small system font size), no height.
    EXPECT_TRUE(view->caretRectForPosition().equals(Rect(0, 64 - (32 + 12), 64, 0)));

    // Posted again for another field: the receivers hear will-show once more.
    receiver.log.clear();
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"willShow"}));

    view->resignFirstResponder();
    EXPECT_TRUE(view->caretRectForPosition().equals(Rect::ZERO));
}

TEST_F(TextEntryTest, OrientationsTurnTheKeyboardsFrame) {
    RecordingReceiver receiver;
    struct Case {
        TKEAGLView::InterfaceOrientation orientation;
        Rect expected;
    };
    // A keyboard frame of (4, 40, 50, 20) in a 64 x 64 view.
    const Case cases[] = {
        {TKEAGLView::InterfaceOrientation::Portrait, Rect(4, 4, 50, 20)},
        {TKEAGLView::InterfaceOrientation::PortraitUpsideDown, Rect(10, 40, 50, 20)},
        {TKEAGLView::InterfaceOrientation::LandscapeRight, Rect(40, 4, 20, 50)},
        {TKEAGLView::InterfaceOrientation::LandscapeLeft, Rect(40, 10, 20, 50)},
        {TKEAGLView::InterfaceOrientation::Unknown, Rect(4, 40, 50, 20)},
    };
    for (const Case& c : cases) {
        view->setInterfaceOrientation(c.orientation);
        view->onUIKeyboardNotification({TKEAGLView::KeyboardNotification::WillHide, Rect::ZERO, Rect(4, 40, 50, 20), 0});
        EXPECT_TRUE(receiver.last.end.equals(c.expected)) << static_cast<int>(c.orientation) << ": "
                                                          << receiver.last.end.origin.x << ", "
                                                          << receiver.last.end.origin.y;
    }
    view->setInterfaceOrientation(TKEAGLView::InterfaceOrientation::Portrait);
}

TEST_F(TextEntryTest, TheViewMovesForAFieldTheKeyboardWouldCover) {
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 10);
    EXPECT_TRUE(view->getFrame().equals(Rect(0, -10, 64, 64)));
    EXPECT_FLOAT_EQ(view->getFrameAnimationDuration(), 0.3f);
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, -5);  // never downward
    EXPECT_TRUE(view->getFrame().equals(view->getOriginalRect()));
    EXPECT_TRUE(view->convertPointFromViewToSurface(Vec2(32, 16)).equals(Vec2(32, 16)));
}

TEST_F(TextEntryTest, MaximumLengthTable) {
    struct Case {
        int maxLength;
        const char* typed;
        const char* pasted;
        bool accepted;
    };
    const Case cases[] = {
        {5, "abcd", "xy", false},
        {5, "abcd", "x", true},
        {5, "abcde", "", true},     // deleting is always within the limit
        {5, "", "abcdef", false},
        {-1, "abcd", "a long paste that goes on", true},
        {0, "", "x", false},
        {3, "你好", "吗", true},     // counted in UTF-16 units, not bytes
        {3, "你好", "😀", false},   // an emoji takes two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxLength) + " " + c.typed + " + " + c.pasted);
        RecordingEditBox editBox;
        editBox.maxLength = c.maxLength;
        TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 0, 60, 20), &editBox);
        editBox.box = box;
        TKCustomUITextField* field = box->getTextField();
        field->setText(c.typed);
        ASSERT_TRUE(box->openKeyboard());
        if (std::string(c.pasted).empty()) {
            type(Kind::DeleteBackward);
            EXPECT_EQ(field->getText(), "abcd");
        } else {
            type(Kind::Commit, c.pasted);
            EXPECT_EQ(field->getText(), c.accepted ? std::string(c.typed) + c.pasted : std::string(c.typed));
        }
        EXPECT_EQ(editBox.log.back(), c.accepted ? "changed " + field->getText() : std::string("began"));
        box->closeKeyboard();
    }
}

TEST_F(TextEntryTest, ReturnEndsTheEditingAndClosesTheKeyboard) {
    RecordingEditBox editBox;
    TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(2, 2, 60, 18), &editBox);
    editBox.box = box;
    TKCustomUITextField* field = box->getTextField();
    EXPECT_TRUE(field->isHidden());
    EXPECT_FLOAT_EQ(field->getFontSize(), 12);
    EXPECT_EQ(field->getTextColor(), Color3B::WHITE);
    EXPECT_FALSE(box->isEditState());

    ASSERT_TRUE(box->openKeyboard());
    EXPECT_EQ(field->getSuperview(), view);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(box->isEditState());
    EXPECT_TRUE(view->isKeyboardShown());

    type(Kind::Commit, "ok");
    type(Kind::Return);
    EXPECT_EQ(editBox.log, (std::vector<std::string>{"began", "changed ok", "impl ended ok", "ended", "return",
                                                     "impl onEndEditing"}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(box->isEditState());
    EXPECT_FALSE(view->isKeyboardShown());
    // Typing after the keyboard closed reaches nobody.
    type(Kind::Commit, "more");
    EXPECT_EQ(field->getText(), "ok");
}

TEST_F(TextEntryTest, InputMethodCompositionBecomesTheFieldsText) {
    RecordingEditBox editBox;
    editBox.maxLength = 4;
    TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 0, 60, 20), &editBox);
    editBox.box = box;
    TKCustomUITextField* field = box->getTextField();
    box->openKeyboard();
    type(Kind::Compose, "n");
    type(Kind::Compose, "ni");
    type(Kind::DeleteBackward);  // the composition's business, not the field's
    EXPECT_EQ(field->getMarkedText(), "ni");
    EXPECT_EQ(field->getText(), "");
    type(Kind::Commit, "你");
    type(Kind::Compose, "hao");
    type(Kind::Commit, "好");
    EXPECT_EQ(field->getText(), "你好");
    EXPECT_EQ(field->getMarkedText(), "");
    EXPECT_EQ(editBox.log, (std::vector<std::string>{"began", "changed 你", "changed 你好"}));
    type(Kind::DeleteBackward);
    EXPECT_EQ(field->getText(), "你");
}

TEST_F(TextEntryTest, ATouchWhileTheKeyboardIsShownTakesItFromTheField) {
    RecordingEditBox editBox;
    TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 0, 60, 20), &editBox);
    editBox.box = box;
    box->openKeyboard();
    ASSERT_TRUE(view->isKeyboardShown());
    view->handleTouches(EventTouch::EventCode::BEGAN, {PlatformTouch{7, 30, 30}});
    view->handleTouches(EventTouch::EventCode::ENDED, {PlatformTouch{7, 30, 30}});
    EXPECT_FALSE(box->getTextField()->isFirstResponder());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(editBox.log.back(), "impl onEndEditing");
}

TEST_F(TextEntryTest, AnotherFieldTakesTheKeyboardWithoutHidingIt) {
    RecordingReceiver receiver;
    RecordingEditBox first;
    RecordingEditBox second;
    TKEditBoxImplIOS_objc* a = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 0, 60, 20), &first);
    TKEditBoxImplIOS_objc* b = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 30, 60, 20), &second);
    first.box = a;
    second.box = b;
    a->openKeyboard();
    receiver.log.clear();
    b->openKeyboard();
    EXPECT_FALSE(a->getTextField()->isFirstResponder());
    EXPECT_TRUE(b->getTextField()->isFirstResponder());
    EXPECT_EQ(first.log.back(), "impl onEndEditing");
    EXPECT_TRUE(view->isKeyboardShown());
    // The keyboard stayed; on the next turn the view is told to move for the new field.
    EXPECT_TRUE(receiver.log.empty());
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"willShow"}));
    type(Kind::Commit, "b");
    EXPECT_EQ(b->getTextField()->getText(), "b");
    EXPECT_EQ(a->getTextField()->getText(), "");
}

TEST_F(TextEntryTest, FieldsMoveAndResizeByOriginAndSize) {
    RecordingEditBox editBox;
    TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(1, 2, 30, 12), &editBox);
    box->setPosition(Vec2(5, 6));
    EXPECT_TRUE(box->getTextField()->getFrame().equals(Rect(5, 6, 30, 12)));
    box->setContentSize(Size(40, 20));
    EXPECT_TRUE(box->getTextField()->getFrame().equals(Rect(5, 6, 40, 20)));
    // Inset by 5 x the GL view's horizontal scale (1) / its content scale (1).
    EXPECT_TRUE(box->getTextField()->textRectForBounds(Rect(0, 0, 40, 20)).equals(Rect(5, 5, 30, 10)));
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// A shown field draws its text over the finished frame, inside its text rectangle.
TEST_F(TextEntryTest, AShownFieldDrawsItsTextOverTheFrame) {
    RecordingEditBox editBox;
    TKEditBoxImplIOS_objc* box = TKEditBoxImplIOS_objc::initWithFrame(Rect(0, 20, 64, 24), &editBox);
    editBox.box = box;
    TKCustomUITextField* field = box->getTextField();
    box->openKeyboard();
    type(Kind::Commit, "HH");

    auto brightPixels = [this](int& inside, int& outside) {
        gl->beginFrame();
        view->swapBuffers();
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(view->readPixels(rgba, width, height));
        inside = outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (rgba[static_cast<size_t>((y * width + x) * 4)] > 128) {
                    // The field covers rows 20 to 44 from the top.
                    (y >= 20 && y < 44 ? inside : outside)++;
                }
            }
        }
    };
    int inside = 0;
    int outside = 0;
    brightPixels(inside, outside);
    EXPECT_EQ(inside, 0);  // hidden, as made
    field->setHidden(false);
    brightPixels(inside, outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace tovik
