/*
 * Tests IMEDispatcher, the shared dispatcher that routes typed text only to the registered
 * receiver attached as keyboard holder and broadcasts keyboard show and hide notifications to
 * every registered receiver. RecordingReceiver writes each call into a journal owned by the
 * fixture, so a test compares one ordered list of what arrived where. Receivers live on the stack
 * or in unique_ptrs, and the last test relies on their destruction to remove them from the
 * dispatcher.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tovik/platform/IMEDelegate.h"
#include "tovik/platform/IMEDispatcher.h"

namespace tovik {
namespace {

// Logs every call as "name:what" into a shared journal.
class RecordingReceiver : public IMEDelegate {
public:
    // The journal pointer is not owned; the journal must outlive the receiver.
    RecordingReceiver(std::string name, std::vector<std::string>* journal) : _name(std::move(name)), _journal(journal) {}

    void insertText(const char* text, size_t length) override { note("insert " + std::string(text, length)); }
    void deleteBackward() override { note("delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { note("willShow " + describe(info)); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { note("didShow " + describe(info)); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { note("willHide " + describe(info)); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { note("didHide " + describe(info)); }

private:
    // Reduces a notification to begin y > end y / duration in milliseconds; the fixture's info
    // gives 1136>704/250.
    static std::string describe(const IMEKeyboardNotificationInfo& info) {
        return std::to_string(static_cast<int>(info.begin.origin.y)) + ">" + std::to_string(static_cast<int>(info.end.origin.y)) +
               "/" + std::to_string(static_cast<int>(info.duration * 1000));
    }
    void note(const std::string& what) { _journal->push_back(_name + ":" + what); }

    std::string _name;
    std::vector<std::string>* _journal;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    // The dispatcher is a process-wide singleton, so each test registers receivers that leave it
    // when they are destroyed at the end of the test.
    void SetUp() override {
        _dispatcher = IMEDispatcher::sharedDispatcher();
        // The keyboard moves from y 1136 up to 704 over 0.25 s.
        _info.begin = Rect(0, 1136, 640, 432);
        _info.end = Rect(0, 704, 640, 432);
        _info.duration = 0.25f;
    }

    IMEDispatcher* _dispatcher = nullptr;
    IMEKeyboardNotificationInfo _info;
    std::vector<std::string> _journal;
};

TEST_F(IMEDispatcherTest, WithoutReceiversEveryDispatchFindsNobody) {
    EXPECT_EQ(_dispatcher, IMEDispatcher::sharedDispatcher());
    EXPECT_EQ(_dispatcher->getKeyboardReceiver(), nullptr);
    _dispatcher->dispatchInsertText("abc", 3);
    _dispatcher->dispatchDeleteBackward();
    _dispatcher->dispatchKeyboardWillShow(_info);
    _dispatcher->dispatchKeyboardDidHide(_info);
    EXPECT_TRUE(_journal.empty());
}

TEST_F(IMEDispatcherTest, TextGoesOnlyToTheReceiverHoldingTheKeyboard) {
    RecordingReceiver field("field", &_journal);
    RecordingReceiver other("other", &_journal);
    _dispatcher->addDelegate(&field);
    _dispatcher->addDelegate(&other);

    _dispatcher->dispatchInsertText("lost", 4);
    EXPECT_TRUE(_journal.empty()) << "registered is not enough: nobody holds the keyboard";

    ASSERT_TRUE(_dispatcher->attachDelegateWithIME(&field));
    // h, the two UTF-8 bytes of é, then llo! make seven bytes, so a length of 6 drops the "!".
    const char* typed = "h\xc3\xa9llo!";
    _dispatcher->dispatchInsertText(typed, 6);  // a byte length, cutting off the "!"
    _dispatcher->dispatchDeleteBackward();
    // A null text and a zero length are both dropped without reaching the receiver.
    _dispatcher->dispatchInsertText(nullptr, 3);
    _dispatcher->dispatchInsertText("x", 0);
    EXPECT_EQ(_journal, (std::vector<std::string>{"field:insert h\xc3\xa9llo", "field:delete"}));

    // Detaching a receiver that does not hold the keyboard fails and leaves the holder in place.
    EXPECT_FALSE(_dispatcher->detachDelegateWithIME(&other));
    EXPECT_TRUE(_dispatcher->detachDelegateWithIME(&field));
    _journal.clear();
    _dispatcher->dispatchInsertText("x", 1);
    EXPECT_TRUE(_journal.empty());
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryReceiverInRegistrationOrder) {
    RecordingReceiver second("second", &_journal);
    RecordingReceiver first("first", &_journal);
    RecordingReceiver unregistered("unregistered", &_journal);
    _dispatcher->addDelegate(&first);
    _dispatcher->addDelegate(&second);
    // Adding a receiver twice keeps its first place, so every notification goes to first and then
    // second, and each one reaches both before the next is sent.
    _dispatcher->addDelegate(&first);  // once is enough

    _dispatcher->dispatchKeyboardWillShow(_info);
    _dispatcher->dispatchKeyboardDidShow(_info);
    _dispatcher->dispatchKeyboardWillHide(_info);
    _dispatcher->dispatchKeyboardDidHide(_info);
    EXPECT_EQ(_journal, (std::vector<std::string>{
                            "first:willShow 1136>704/250", "second:willShow 1136>704/250",
                            "first:didShow 1136>704/250", "second:didShow 1136>704/250",
                            "first:willHide 1136>704/250", "second:willHide 1136>704/250",
                            "first:didHide 1136>704/250", "second:didHide 1136>704/250",
                        }));
    // Only a registered receiver can be attached.
    EXPECT_FALSE(_dispatcher->attachDelegateWithIME(&unregistered));
    EXPECT_EQ(_dispatcher->getKeyboardReceiver(), nullptr);
}

// A receiver that is destroyed, or leaves while being told, is never called afterwards.
TEST_F(IMEDispatcherTest, ReceiversThatGoAwayAreForgotten) {
    auto field = std::make_unique<RecordingReceiver>("field", &_journal);
    _dispatcher->addDelegate(field.get());
    ASSERT_TRUE(_dispatcher->attachDelegateWithIME(field.get()));
    // Destroying the attached receiver clears the keyboard holder as well as its registration.
    field.reset();
    EXPECT_EQ(_dispatcher->getKeyboardReceiver(), nullptr);
    _dispatcher->dispatchInsertText("x", 1);
    _dispatcher->dispatchKeyboardDidShow(_info);
    EXPECT_TRUE(_journal.empty());

    // Destroys the next receiver from inside its own willHide call, while the dispatcher is still
    // going through its list; next is then skipped and last is still told.
    struct Leaving : IMEDelegate {
        std::unique_ptr<RecordingReceiver>* next = nullptr;
        void keyboardWillHide(IMEKeyboardNotificationInfo&) override { next->reset(); }
    };
    auto next = std::make_unique<RecordingReceiver>("next", &_journal);
    RecordingReceiver last("last", &_journal);
    Leaving leaving;
    leaving.next = &next;
    _dispatcher->addDelegate(&leaving);
    _dispatcher->addDelegate(next.get());
    _dispatcher->addDelegate(&last);
    _dispatcher->dispatchKeyboardWillHide(_info);
    EXPECT_EQ(_journal, (std::vector<std::string>{"last:willHide 1136>704/250"}));
}

}  // namespace
}  // namespace tovik
