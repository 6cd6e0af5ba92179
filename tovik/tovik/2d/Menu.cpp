/*
 * Implements a touch-driven menu layer over its item children. initWithArray sizes the menu to the
 * window, centres it, adds the items and registers a one-by-one touch listener whose callbacks
 * forward to the onTouch methods. Those methods move _state between WAITING and TRACKING_TOUCH and
 * keep _selectedItem, an unretained pointer, as the item under the finger. pressedItem checks that
 * this item is still a child before it is used, and removeChild and onExit clear it. A touch ends
 * by unselecting and activating the item while RetainGuards keep the menu and item alive through
 * the callback.
 */
#include "tovik/2d/Menu.h"

#include <cstdio>
#include <new>

#include "tovik/2d/MenuItem.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/RetainGuard.h"
#include "tovik/base/Touch.h"

namespace tovik {

Menu::~Menu() = default;

Menu* Menu::create() { return create(nullptr, nullptr); }

// The argument list must end with a null pointer; a null first item gives an empty menu.
Menu* Menu::create(MenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args) {
    Vector<MenuItem*> items;
    // va_arg is read only after a non-null item, so a null first argument reads nothing further.
    for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*)) {
        items.pushBack(item);
    }
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu != nullptr && menu->initWithArray(items)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    const Size winSize = SceneContext::get()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));

    // Items get local z 0, 1, 2 in list order, so a later item sorts above an earlier one.
    int z = 0;
    for (MenuItem* item : items) {
        addChild(item, z);
        ++z;
    }

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // A touch claimed by onTouchBegan returning true is not passed on to other listeners.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // Without a dispatcher the menu is still built but receives no touches.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    return true;
}

std::string Menu::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Menu | Tag = %d>", _tag);
    return text;
}

void Menu::addChild(Node* child) { Layer::addChild(child); }

void Menu::addChild(Node* child, int localZOrder) { Layer::addChild(child, localZOrder); }

void Menu::addChild(Node* child, int localZOrder, int tag) { Layer::addChild(child, localZOrder, tag); }

void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // The pointer is cleared before removal so no stale pointer stays behind; the item is not
    // unselected here.
    if (child != nullptr && child == _selectedItem) {
        _selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit() {
    // Undoing a press in progress keeps the item from looking pressed and lets the menu claim
    // touches again after it re-enters.
    if (_state == State::TRACKING_TOUCH) {
        if (pressedItem() != nullptr) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool) {}

bool Menu::isOpacityModifyRGB() const { return false; }

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    // The scan runs from the last child backwards. With no children, size() - 1 converts to -1 in
    // the signed index, so the body never runs.
    for (ptrdiff_t index = _children.size() - 1; index >= 0; --index) {
        auto* item = dynamic_cast<MenuItem*>(_children.at(index));
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        // The touch is converted into the item's space and tested against its content rectangle
        // starting at the origin.
        if (Rect(0, 0, size.width, size.height).containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (_state != State::WAITING || !_visible || !_enabled) {
        return false;
    }
    // A hidden ancestor hides the menu on screen even when _visible is true, so such touches are
    // left to others.
    for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    // Only a hit on an item claims the touch; anywhere else, returning false lets the touch pass
    // through.
    _selectedItem = getItemForTouch(touch);
    if (_selectedItem == nullptr) {
        return false;
    }
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

MenuItem* Menu::pressedItem() {
    // An item taken from the menu by a path that bypasses removeChild is forgotten here.
    if (_selectedItem != nullptr && !_children.contains(_selectedItem)) {
        _selectedItem = nullptr;
    }
    return _selectedItem;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    // This call is made for its side effect: it drops an item that is no longer a child, so that
    // item is not unselected below.
    pressedItem();
    MenuItem* current = getItemForTouch(touch);
    // Moving within the same item, or from one miss to another, changes nothing.
    if (current == _selectedItem) {
        return;
    }
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    // Sliding off every item leaves none pressed, but the touch stays tracked, so sliding back
    // presses an item again.
    _selectedItem = current;
    if (_selectedItem != nullptr) {
        _selectedItem->selected();
    }
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The item's callback may remove the menu, the item or the whole scene.
    RetainGuard keepMenu(this);
    // If the item was removed in the meantime, nothing activates, but the state still returns to
    // WAITING.
    if (MenuItem* item = pressedItem()) {
        // Released before the callback runs, so the callback sees the menu at rest.
        _selectedItem = nullptr;
        _state = State::WAITING;
        RetainGuard keepItem(item);
        item->unselected();
        item->activate();
    }
    // This is also reached when the finger lifts outside every item.
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch*, Event*) {
    RetainGuard keepMenu(this);
    // Cancelling releases the item without activating it.
    if (MenuItem* item = pressedItem()) {
        _selectedItem = nullptr;
        item->unselected();
    }
    _state = State::WAITING;
}

}  // namespace tovik
