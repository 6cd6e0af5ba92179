#pragma once
// A menu item that shows a label (any node: a text label, a sprite, a colour layer) and zooms
// it while pressed: to 1.2 times its scale in 0.1 s on press, back in 0.1 s when the finger
// leaves, and back at once when the press completes. A disabled item shows the disabled colour
// (126, 126, 126) and gets its own colour back when enabled again.

#include "tovik/2d/MenuItem.h"
#include "tovik/math/Color3B.h"

namespace tovik {

class MenuItemLabel : public MenuItem {
public:
    // The tag of the zoom action, so that a new press finds and stops the running one.
    static constexpr int kZoomActionTag = static_cast<int>(0xC0C05002);

    // Null (and deleted) when init fails.
    static MenuItemLabel* create(Node* label, const Callback& callback = nullptr);

    bool initWithLabel(Node* label, const Callback& callback);

    // Anchors a non-null label at its bottom-left corner, takes its content size and adds it as
    // a child; a previous label is removed with cleanup.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }

    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    ~MenuItemLabel() override;

    Color3B _colorBackup = Color3B::WHITE;
    // The scale the label returns to: the item's scale when a press began from rest.
    float _originalScale = 1.0f;
    Color3B _disabledColor = Color3B(126, 126, 126);
    Node* _label = nullptr;
};

}  // namespace tovik
