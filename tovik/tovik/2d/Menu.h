#pragma once
// A full-window layer whose children are menu items. It owns one one-by-one touch listener that
// swallows what it claims: a touch that begins on an item is claimed and the item shown pressed;
// while the finger moves the item under it is pressed and the one it left released; lifting the
// finger over an item activates it. One touch at a time is tracked.
//
// A touch is left to others when the menu is disabled, invisible or inside an invisible
// ancestor, when it already tracks a touch, or when no visible, enabled item is under it. The
// item drawn on top (later in the children list) wins where items overlap. The listener is
// registered at scene-graph priority, independently of the layer's own touch switch.

#include <cstdarg>
#include <string>

#include "tovik/2d/Layer.h"
#include "tovik/base/Vector.h"

namespace tovik {

class MenuItem;

class Menu : public Layer {
public:
    enum class State {
        WAITING,
        TRACKING_TOUCH,
    };

    // A menu with no items.
    static Menu* create();
    // The items up to the first null argument.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    // Null (and deleted) when init fails.
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    // Adds the items with local z orders 0, 1, 2, ... in the order given.
    bool initWithArray(const Vector<MenuItem*>& items);

    // "<Menu | Tag = %d>".
    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Forgets the pressed item when it is the one removed.
    void removeChild(Node* child, bool cleanup = true) override;

    void onEnter() override;
    // Releases the pressed item and stops tracking.
    void onExit() override;

    // Menus never premultiply their colour.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    State getState() const { return _state; }
    // The item being pressed; null when none.
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu() = default;
    ~Menu() override;

    // The topmost visible, enabled item containing the touch; null when none.
    MenuItem* getItemForTouch(Touch* touch);
    // The pressed item while it is still one of the menu's children; null otherwise.
    MenuItem* pressedItem();

    bool _enabled = false;
    State _state = State::WAITING;
    // Not retained: removing it from the menu forgets it.
    MenuItem* _selectedItem = nullptr;
};

}  // namespace tovik
