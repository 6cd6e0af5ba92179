#pragma once
// The platform half of a single-line text-entry box: a text field of ours over the GL view,
// whose delegate this object is. It tells the engine-side edit box when editing begins, ends,
// returns and changes the text, and applies the edit box's maximum length to every change.

#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"
#include "tovik/ui/linux/TKCustomUITextField.h"
#include "tovik/ui/linux/TKEditBoxProtocols.h"

namespace tovik {

class TKEAGLView;

namespace ui {

class TKEditBoxImplIOS_objc : public Ref, public TKTextFieldDelegate {
public:
    // A hidden field with the frame (view points, y down): white text in the system font at two
    // thirds of the frame's height, centred vertically, clear background, no border. Autoreleased.
    static TKEditBoxImplIOS_objc* initWithFrame(const Rect& frame, TKEditBoxImpl* editBox);
    ~TKEditBoxImplIOS_objc() override;

    TKCustomUITextField* getTextField() const { return _textField; }
    TKEditBoxImpl* getEditBox() const { return _editBox; }
    void setEditBox(TKEditBoxImpl* editBox) { _editBox = editBox; }
    bool isEditState() const { return _editState; }

    // Only the origin, or only the size, of the field's frame.
    void setPosition(const Vec2& position);
    void setContentSize(const Size& size);

    // Puts the field on the engine's GL view and gives it the keyboard; false without a view.
    bool openKeyboard();
    void closeKeyboard();

    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    // ---- The field's delegate ----
    bool textFieldShouldReturn(TKCustomUITextField* field) override;
    bool textFieldShouldBeginEditing(TKCustomUITextField* field) override;
    bool textFieldShouldEndEditing(TKCustomUITextField* field) override;
    bool shouldChangeCharactersInRange(TKCustomUITextField* field, size_t location, size_t length,
                                       const std::string& replacement) override;
    void textChanged();

    // The GL view the field goes on: the director's, unless one is given (tests, other hosts).
    static void setGLViewOverride(TKEAGLView* view) { s_glViewOverride = view; }

private:
    TKEditBoxImplIOS_objc() = default;
    static TKEAGLView* glView();

    TKCustomUITextField* _textField = nullptr;  // retained
    TKEditBoxImpl* _editBox = nullptr;          // owns this object
    bool _editState = false;
    // The pending move for a newly focused field, cancelled when this object goes first.
    bool _animationPending = false;

    static TKEAGLView* s_glViewOverride;
};

}  // namespace ui
}  // namespace tovik
