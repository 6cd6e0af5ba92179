/*
 * Connects an engine edit box to a text field on the GL view by acting as the field's delegate.
 * `openKeyboard` puts the field on the view and asks it to become first responder; that triggers
 * `textFieldShouldBeginEditing`. Every keyboard change then passes through
 * `shouldChangeCharactersInRange` for the length limit. After each change the field's handler
 * calls `textChanged`. Resigning leads to `textFieldShouldEndEditing`, which reports the end of
 * editing to the edit box and its delegate.
 */
#include "tovik/ui/linux/TKEditBoxImplIOS_objc.h"

#include "tovik/2d/SceneContext.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/StringUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {
namespace ui {

// When set, this view is used instead of the director's.
TKEAGLView* TKEditBoxImplIOS_objc::s_glViewOverride = nullptr;

namespace {

size_t utf16Length(const std::string& text) {
    std::u16string units;
    return StringUtils::UTF8ToUTF16(text, units) ? units.size() : text.size();
}

}  // namespace

TKEditBoxImplIOS_objc* TKEditBoxImplIOS_objc::initWithFrame(const Rect& frame, TKEditBoxImpl* editBox) {
    auto* box = new TKEditBoxImplIOS_objc();
    box->_textField = TKCustomUITextField::create(frame);
    box->_textField->retain();
    box->_textField->setTextColor(Color3B::WHITE);
    // Example: a frame 30 points high gives a 20-point font.
    box->_textField->setFontSize(frame.size.height * 2 / 3);
    box->_textField->setVerticalAlignment(TKCustomUITextField::VerticalAlignment::Center);
    box->_textField->setBackgroundClear(true);
    box->_textField->setBorderStyle(TKCustomUITextField::BorderStyle::None);
    box->_textField->setDelegate(box);
    box->_textField->setHidden(true);
    box->_textField->setReturnKeyType(TKCustomUITextField::ReturnKeyType::Default);
    // The handler holds a raw pointer to the box; the destructor clears it.
    box->_textField->setEditingChangedHandler([box] { box->textChanged(); });
    box->_editBox = editBox;
    box->autorelease();
    return box;
}

TKEditBoxImplIOS_objc::~TKEditBoxImplIOS_objc() {
    // The field may outlive this object on the GL view: it must not call back into it.
    _textField->setDelegate(nullptr);
    _textField->setEditingChangedHandler(nullptr);
    _textField->removeFromSuperview();
    _textField->release();
}

TKEAGLView* TKEditBoxImplIOS_objc::glView() {
    if (s_glViewOverride != nullptr) {
        return s_glViewOverride;
    }
    GLView* view = SceneContext::get()->getOpenGLView();
    return view != nullptr ? view->getEAGLView() : nullptr;
}

void TKEditBoxImplIOS_objc::setPosition(const Vec2& position) {
    Rect frame = _textField->getFrame();
    frame.origin = position;
    _textField->setFrame(frame);
}

void TKEditBoxImplIOS_objc::setContentSize(const Size& size) {
    Rect frame = _textField->getFrame();
    frame.size = size;
    _textField->setFrame(frame);
}

bool TKEditBoxImplIOS_objc::openKeyboard() {
    TKEAGLView* view = glView();
    if (view == nullptr) {
        return false;
    }
    // The field is added first because `becomeFirstResponder` returns false when it has no
    // superview.
    view->addSubview(_textField);
    return _textField->becomeFirstResponder();
}

void TKEditBoxImplIOS_objc::closeKeyboard() {
    _textField->resignFirstResponder();
    // The field leaves the view whether or not resigning succeeded.
    _textField->removeFromSuperview();
}

void TKEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (TKEAGLView* view = glView()) {
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void TKEditBoxImplIOS_objc::animationSelector() {
    if (TKEAGLView* view = glView()) {
        view->doAnimationWhenAnotherEditBeClicked();
    }
}

bool TKEditBoxImplIOS_objc::textFieldShouldReturn(TKCustomUITextField* field) {
    if (field == _textField) {
        field->resignFirstResponder();
    }
    // The field is resigned here, so false is returned.
    return false;
}

bool TKEditBoxImplIOS_objc::textFieldShouldBeginEditing(TKCustomUITextField* /*field*/) {
    _editState = true;
    TKEAGLView* view = glView();
    if (view != nullptr && view->isKeyboardShown() && !_animationPending) {
        // Once the field has the keyboard, on the next turn of the main loop.
        _animationPending = true;
        // The retain keeps this object alive until the queued function runs; the function's
        // `release` balances it. The pending flag stops a second function from being queued
        // meanwhile.
        retain();
        SceneContext::get()->getScheduler()->performFunctionInTovikThread([this] {
            if (_animationPending) {
                _animationPending = false;
                animationSelector();
            }
            release();
        });
    }
    if (_editBox != nullptr) {
        if (TKEditBoxDelegate* delegate = _editBox->getDelegate()) {
            delegate->editBoxEditingDidBegin();
        }
    }
    return true;
}

bool TKEditBoxImplIOS_objc::textFieldShouldEndEditing(TKCustomUITextField* field) {
    _editState = false;
    if (_editBox == nullptr) {
        return true;
    }
    // Order: the edit box gets the final text, then its delegate hears that editing ended and that
    // return was pressed, then the edit box's `onEndEditing` runs.
    _editBox->editBoxEditingDidEnd(field->getText());
    if (TKEditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEnd();
        delegate->editBoxReturn();
    }
    _editBox->onEndEditing();
    return true;
}

bool TKEditBoxImplIOS_objc::shouldChangeCharactersInRange(TKCustomUITextField* field, size_t /*location*/,
                                                          size_t length, const std::string& replacement) {
    const int maxLength = _editBox != nullptr ? _editBox->getMaxLength() : -1;
    // A negative maximum length, or no edit box, means no limit.
    if (maxLength < 0) {
        return true;
    }
    const size_t current = utf16Length(field->getText());
    // `removed` is clamped to the current length so the subtraction cannot wrap. Example: with a
    // maximum of 5 and 4 units present, appending "ab" gives 4 + 2 = 6 and is refused. A deletion
    // never exceeds the limit unless the text was already over it.
    const size_t removed = length < current ? length : current;
    return current - removed + utf16Length(replacement) <= static_cast<size_t>(maxLength);
}

void TKEditBoxImplIOS_objc::textChanged() {
    if (_editBox == nullptr) {
        return;
    }
    if (TKEditBoxDelegate* delegate = _editBox->getDelegate()) {
        // Passes on the edit box's own text, not the field's.
        delegate->editBoxTextChanged(_editBox->getText());
    }
}

}  // namespace ui
}  // namespace tovik
