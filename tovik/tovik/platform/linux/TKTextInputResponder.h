#pragma once
// A view drawn over the GL view that takes keyboard input when it is the first responder: the
// platform view routes typed, composed and deleted text and the return key to it, and asks it
// to give the keyboard up when a touch begins while the keyboard is shown.

#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"

namespace tovik {

class TKEAGLView;

class TKTextInputResponder : public Ref {
public:
    virtual bool isFirstResponder() const = 0;
    virtual bool resignFirstResponder() = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The text an input method is composing; empty when the composition ends.
    virtual void setMarkedText(const std::string& text) = 0;
    virtual void returnPressed() = 0;
    // Where the text goes, in view points (y downward): the input method's window goes near.
    virtual Rect getFrame() const = 0;
    // Draws the view over the finished frame.
    virtual void drawOver(TKEAGLView* view) = 0;
    // Called by the platform view when the view is added to it (or removed, with null).
    virtual void setSuperview(TKEAGLView* view) = 0;
};

}  // namespace tovik
