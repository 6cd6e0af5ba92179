#pragma once
// A single-line text field of ours, drawn over the GL view: it takes the keyboard's text while it
// is the first responder, asks its delegate before every change, and shows its text (or the
// text an input method is composing) in its frame.

#include <functional>
#include <string>

#include "tovik/math/Color3B.h"
#include "tovik/platform/linux/TKTextInputResponder.h"

namespace tovik {

class Sprite;

namespace ui {

class TKCustomUITextField;

// What the field asks before it changes; answers as the platform's text-field delegate gives them.
class TKTextFieldDelegate {
public:
    virtual ~TKTextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TKCustomUITextField* field) = 0;
    virtual bool textFieldShouldEndEditing(TKCustomUITextField* field) = 0;
    virtual bool textFieldShouldReturn(TKCustomUITextField* field) = 0;
    // `location` and `length` in UTF-16 units of the current text.
    virtual bool shouldChangeCharactersInRange(TKCustomUITextField* field, size_t location, size_t length,
                                               const std::string& replacement) = 0;
};

class TKCustomUITextField : public TKTextInputResponder {
public:
    enum class BorderStyle { None, Line, Bezel, RoundedRect };
    enum class VerticalAlignment { Top, Center, Bottom };
    enum class ReturnKeyType { Default, Go, Search, Send, Done };

    // A field with the frame in view points (y down). Autoreleased.
    static TKCustomUITextField* create(const Rect& frame);
    ~TKCustomUITextField() override;

    // ---- What the platform text field has ----
    void setFrame(const Rect& frame) { _frame = frame; }
    Rect getFrame() const override { return _frame; }
    const std::string& getText() const { return _text; }
    // Sets the text without asking the delegate, as a program does.
    void setText(const std::string& text);
    void setTextColor(const Color3B& color);
    const Color3B& getTextColor() const { return _textColor; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setVerticalAlignment(VerticalAlignment alignment) { _verticalAlignment = alignment; }
    VerticalAlignment getVerticalAlignment() const { return _verticalAlignment; }
    void setBorderStyle(BorderStyle style) { _borderStyle = style; }
    BorderStyle getBorderStyle() const { return _borderStyle; }
    // The background is clear, or this colour.
    void setBackgroundClear(bool clear) { _backgroundClear = clear; }
    bool isBackgroundClear() const { return _backgroundClear; }
    void setReturnKeyType(ReturnKeyType type) { _returnKeyType = type; }
    ReturnKeyType getReturnKeyType() const { return _returnKeyType; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setDelegate(TKTextFieldDelegate* delegate) { _delegate = delegate; }
    TKTextFieldDelegate* getDelegate() const { return _delegate; }
    // Called after every change the keyboard makes (the editing-changed event).
    void setEditingChangedHandler(std::function<void()> handler) { _editingChanged = std::move(handler); }
    TKEAGLView* getSuperview() const { return _superview; }
    void removeFromSuperview();

    // The text's rectangle inside the bounds: inset on every side by 5 x the GL view's horizontal
    // scale / its content scale factor. Editing uses the same rectangle.
    Rect textRectForBounds(const Rect& bounds) const;
    Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

    // Asks the delegate; on yes the field takes the keyboard. False when it has no superview.
    bool becomeFirstResponder();
    // ---- What the keyboard does ----
    bool isFirstResponder() const override { return _firstResponder; }
    // Asks the delegate; on yes the field gives the keyboard up.
    bool resignFirstResponder() override;
    // Each goes through the delegate's change check.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    const std::string& getMarkedText() const { return _markedText; }
    void returnPressed() override;

    void drawOver(TKEAGLView* view) override;
    void setSuperview(TKEAGLView* view) override { _superview = view; }

private:
    TKCustomUITextField() = default;
    void textAppearanceChanged();

    Rect _frame;
    std::string _text;
    std::string _markedText;
    Color3B _textColor = Color3B(0, 0, 0);
    std::string _fontName;
    float _fontSize = 17;
    VerticalAlignment _verticalAlignment = VerticalAlignment::Top;
    BorderStyle _borderStyle = BorderStyle::None;
    bool _backgroundClear = false;
    ReturnKeyType _returnKeyType = ReturnKeyType::Default;
    bool _hidden = false;
    bool _firstResponder = false;
    TKTextFieldDelegate* _delegate = nullptr;  // not retained
    std::function<void()> _editingChanged;
    TKEAGLView* _superview = nullptr;  // not retained: the view keeps the field
    // The text as last drawn, redrawn when the shown text or its look changes.
    Sprite* _textSprite = nullptr;
    std::string _drawnText;
    bool _appearanceDirty = true;
};

}  // namespace ui
}  // namespace tovik
