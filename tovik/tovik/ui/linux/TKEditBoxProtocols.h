#pragma once
// What the platform text entry asks of the engine-side edit box that owns it. The edit box, its
// implementation object and its delegate live on the engine side; the platform object reaches
// them only through these calls.

#include <string>

namespace tovik {

class Node;

namespace ui {

// Told of the editing's moments.
class TKEditBoxDelegate {
public:
    virtual ~TKEditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin() {}
    virtual void editBoxEditingDidEnd() {}
    virtual void editBoxReturn() {}
    virtual void editBoxTextChanged(const std::string& /*text*/) {}
};

// The edit box's implementation: its delegate, its node, its length limit and its text, and
// what it is told when editing ends.
class TKEditBoxImpl {
public:
    virtual ~TKEditBoxImpl() = default;
    // Null when nobody listens.
    virtual TKEditBoxDelegate* getDelegate() = 0;
    virtual Node* getEditBox() = 0;
    // In UTF-16 units; negative for no limit.
    virtual int getMaxLength() = 0;
    virtual std::string getText() = 0;
    // Before the delegate hears that editing ended, with the field's text.
    virtual void editBoxEditingDidEnd(const std::string& text) = 0;
    // After the delegate has heard it.
    virtual void onEndEditing() = 0;
};

}  // namespace ui
}  // namespace tovik
