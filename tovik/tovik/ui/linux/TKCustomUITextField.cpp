/*
 * Holds a text field that is drawn over the GL view and takes keyboard input while it is the first
 * responder. Keyboard edits (`insertText`, `deleteBackward`) first ask the delegate about the
 * change, giving it a UTF-16 range of the current text, and then run the editing-changed handler.
 * Programmatic setters skip the delegate and only mark the look dirty. `drawOver` adds any
 * composing text to the end of the text, rebuilds a cached sprite when that text or its look has
 * changed, and maps the frame from view points to design points to place the sprite.
 */
#include "tovik/ui/linux/TKCustomUITextField.h"

#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/base/StringUtils.h"
#include "tovik/math/FontDefinition.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace ui {

namespace {

// The length of UTF-8 text in UTF-16 units, as the field's delegate counts it. Text that isn't
// UTF-8 counts by its bytes.
size_t utf16Length(const std::string& text) {
    // Example: "é" is 2 bytes in UTF-8 but 1 UTF-16 unit, and a 4-byte character is 2 units.
    std::u16string units;
    return StringUtils::UTF8ToUTF16(text, units) ? units.size() : text.size();
}

// The byte length of the last character of UTF-8 text.
size_t lastCharacterBytes(const std::string& text) {
    size_t bytes = 1;
    // Walks back over continuation bytes (10xxxxxx). Example: for "aé", the last byte is a
    // continuation, the one before it is not, so the result is 2. The `bytes < size` check keeps
    // the walk inside the string.
    while (bytes < text.size() && (static_cast<unsigned char>(text[text.size() - bytes]) & 0xC0) == 0x80) {
        ++bytes;
    }
    return bytes;
}

}  // namespace

TKCustomUITextField* TKCustomUITextField::create(const Rect& frame) {
    auto* field = new TKCustomUITextField();
    field->_frame = frame;
    field->autorelease();
    return field;
}

TKCustomUITextField::~TKCustomUITextField() {
    if (_textSprite != nullptr) {
        _textSprite->release();
    }
}

void TKCustomUITextField::setText(const std::string& text) {
    _text = text;
    _appearanceDirty = true;
}

void TKCustomUITextField::setTextColor(const Color3B& color) {
    _textColor = color;
    _appearanceDirty = true;
}

void TKCustomUITextField::setFontName(const std::string& name) {
    _fontName = name;
    _appearanceDirty = true;
}

void TKCustomUITextField::setFontSize(float size) {
    _fontSize = size;
    _appearanceDirty = true;
}

void TKCustomUITextField::removeFromSuperview() {
    if (_superview != nullptr) {
        _superview->removeSubview(this);
    }
}

Rect TKCustomUITextField::textRectForBounds(const Rect& bounds) const {
    float inset = 5;
    if (GLView* glView = SceneContext::get()->getOpenGLView()) {
        const float contentScale = glView->getContentScaleFactor();
        // The zero check falls back to 1 so there is no division by zero. Example: scaleX 2 and
        // content scale 2 give an inset of 5, so 100x40 bounds become a 90x30 rectangle.
        inset = 5 * glView->getScaleX() / (contentScale > 0 ? contentScale : 1);
    }
    return Rect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                bounds.size.height - 2 * inset);
}

bool TKCustomUITextField::becomeFirstResponder() {
    if (_firstResponder) {
        return true;
    }
    // Without a superview there is no view to tell that input began.
    if (_superview == nullptr) {
        return false;
    }
    RetainGuard keep(this);
    if (_delegate != nullptr && !_delegate->textFieldShouldBeginEditing(this)) {
        return false;
    }
    _firstResponder = true;
    _superview->textInputDidBegin(this);
    return true;
}

bool TKCustomUITextField::resignFirstResponder() {
    if (!_firstResponder) {
        return true;
    }
    RetainGuard keep(this);
    if (_delegate != nullptr && !_delegate->textFieldShouldEndEditing(this)) {
        return false;
    }
    _firstResponder = false;
    // A composition still in progress is dropped when editing ends.
    _markedText.clear();
    _appearanceDirty = true;
    if (_superview != nullptr) {
        _superview->textInputDidEnd(this);
    }
    return true;
}

void TKCustomUITextField::insertText(const std::string& text) {
    // A committed composition replaces what was being composed.
    _markedText.clear();
    _appearanceDirty = true;
    if (text.empty()) {
        return;
    }
    RetainGuard keep(this);
    // This is an append: the location is the current UTF-16 length and the length is 0.
    if (_delegate != nullptr && !_delegate->shouldChangeCharactersInRange(this, utf16Length(_text), 0, text)) {
        return;
    }
    _text += text;
    if (_editingChanged) {
        _editingChanged();
    }
}

void TKCustomUITextField::deleteBackward() {
    // The input method edits its own composition here.
    if (!_markedText.empty()) {
        return;  // the input method edits its own composition
    }
    if (_text.empty()) {
        return;
    }
    const size_t bytes = lastCharacterBytes(_text);
    const std::string last = _text.substr(_text.size() - bytes);
    const size_t lastUnits = utf16Length(last);
    RetainGuard keep(this);
    if (_delegate != nullptr &&
        !_delegate->shouldChangeCharactersInRange(this, utf16Length(_text) - lastUnits, lastUnits, std::string())) {
        return;
    }
    _text.erase(_text.size() - bytes);
    _appearanceDirty = true;
    if (_editingChanged) {
        _editingChanged();
    }
}

void TKCustomUITextField::setMarkedText(const std::string& text) {
    _markedText = text;
    _appearanceDirty = true;
}

void TKCustomUITextField::returnPressed() {
    RetainGuard keep(this);
    if (_delegate != nullptr) {
        _delegate->textFieldShouldReturn(this);
    }
}

void TKCustomUITextField::drawOver(TKEAGLView* view) {
    if (_hidden || view == nullptr) {
        return;
    }
    SceneContext* context = SceneContext::get();
    GLView* glView = context->getOpenGLView();
    Renderer* renderer = context->getRenderer();
    if (glView == nullptr || renderer == nullptr) {
        return;
    }
    const std::string shown = _text + _markedText;
    // The sprite is rebuilt only when a setter marked the look dirty or the shown text differs
    // from what was last drawn.
    if (_appearanceDirty || shown != _drawnText) {
        _appearanceDirty = false;
        _drawnText = shown;
        if (_textSprite != nullptr) {
            _textSprite->release();
            _textSprite = nullptr;
        }
        if (!shown.empty()) {
            FontDefinition font;
            font.fontName = _fontName;
            font.fontSize = static_cast<int32_t>(_fontSize * view->getContentScaleFactor());
            font.alignment = TextHAlignment::LEFT;
            font.fontFillColor = _textColor;
            auto* texture = new Texture2D();
            if (texture->initWithString(shown.c_str(), font)) {
                _textSprite = Sprite::createWithTexture(texture);
                _textSprite->retain();
            }
            // Drops the reference that `new` made.
            texture->release();
        }
    }
    if (_textSprite == nullptr) {
        return;
    }

    // The text's rectangle in view points (y down), to design points (y up).
    const Rect textRect = textRectForBounds(_frame);
    const float scale = view->getContentScaleFactor();
    const Rect& viewport = glView->getViewPortRect();
    auto toDesign = [&](float x, float y) {
        // The point is scaled to pixels, offset by the viewport, and divided by the GL view's
        // scale. Y is flipped against the view's height. Example: scale 2, view height 960,
        // viewport origin 0, scaleY 2 and y 10 give a design y of (960 - 20) / 2 = 470.
        return Vec2((x * scale - viewport.origin.x) / glView->getScaleX(),
                    (static_cast<float>(view->getHeight()) - y * scale - viewport.origin.y) / glView->getScaleY());
    };
    const Vec2 topLeft = toDesign(textRect.origin.x, textRect.origin.y);
    const Vec2 bottomRight = toDesign(textRect.getMaxX(), textRect.getMaxY());
    // The bitmap is in pixels; the sprite shows it at one pixel per pixel.
    const float pixelToDesign = 1.0f / glView->getScaleY();
    _textSprite->setScale(pixelToDesign);
    _textSprite->setAnchorPoint(Vec2(0, 0.5f));
    // Centre is the default: the left edge is mid-height between the top and bottom y. In design
    // space topLeft.y is the larger of the two.
    float y = (topLeft.y + bottomRight.y) / 2;
    if (_verticalAlignment == VerticalAlignment::Top) {
        _textSprite->setAnchorPoint(Vec2(0, 1));
        y = topLeft.y;
    } else if (_verticalAlignment == VerticalAlignment::Bottom) {
        _textSprite->setAnchorPoint(Vec2(0, 0));
        y = bottomRight.y;
    }
    _textSprite->setPosition(Vec2(topLeft.x, y));
    _textSprite->visit(renderer, context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), FLAGS_TRANSFORM_DIRTY);
    // Draws the commands the visit queued, at this point.
    renderer->render();
}

}  // namespace ui
}  // namespace tovik
