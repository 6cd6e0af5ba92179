/*
 * A menu item whose normal and selected images are two sprites of the same cached frame. Pressing
 * scales it to 1.1 times its rest scale (0.9 when not zooming in) over 0.1 s, releasing scales it
 * back, and activating snaps it to rest before the callback runs. One action tag lets each step
 * stop the other's scaling.
 */
#include "tovik/MenuItemSpriteFrame.h"

#include <new>

#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sprite.h"

int MenuItemSpriteFrame::MenuItemSpriteFrameScaleActionTag = 1568;

namespace {
constexpr float kPressDuration = 0.1f;
}  // namespace

MenuItemSpriteFrame::~MenuItemSpriteFrame() = default;

MenuItemSpriteFrame* MenuItemSpriteFrame::create(const std::string& frameName,
                                                 const std::function<void(tovik::Ref*)>& callback) {
    tovik::Sprite* normal = tovik::Sprite::createWithSpriteFrameName(frameName);
    tovik::Sprite* selected = tovik::Sprite::createWithSpriteFrameName(frameName);
    // A frame name missing from the cache gives no sprite, so no item is made.
    if (normal == nullptr || selected == nullptr) {
        return nullptr;
    }
    auto* item = new (std::nothrow) MenuItemSpriteFrame();
    if (item == nullptr || !item->initWithNormalSprite(normal, selected, nullptr, callback)) {
        // The item is not yet autoreleased here, so it is deleted directly; deleting a null
        // pointer does nothing.
        delete item;
        return nullptr;
    }
    item->_zoomIn = true;
    item->autorelease();
    return item;
}

void MenuItemSpriteFrame::selected() {
    if (!_enabled) {
        return;
    }
    tovik::MenuItemSprite::selected();
    // A running tagged action means the item is mid-scale and _restScale already holds the rest
    // scale. Reading getScale now would store a partly scaled value: with rest 1.0, a press during
    // a release at 1.05 still targets 1.1.
    if (tovik::Action* running = getActionByTag(MenuItemSpriteFrameScaleActionTag)) {
        stopAction(running);
    } else {
        _restScale = getScale();
    }
    const double factor = _zoomIn ? 1.1 : 0.9;
    tovik::Action* grow = tovik::ScaleTo::create(kPressDuration, static_cast<float>(factor * _restScale));
    grow->setTag(MenuItemSpriteFrameScaleActionTag);
    runAction(grow);
}

void MenuItemSpriteFrame::unselected() {
    if (!_enabled) {
        return;
    }
    tovik::MenuItemSprite::unselected();
    // The grow is stopped first so that two ScaleTo actions don't fight over the scale.
    stopActionByTag(MenuItemSpriteFrameScaleActionTag);
    tovik::Action* shrink = tovik::ScaleTo::create(kPressDuration, _restScale);
    shrink->setTag(MenuItemSpriteFrameScaleActionTag);
    runAction(shrink);
}

void MenuItemSpriteFrame::activate() {
    if (!_enabled) {
        return;
    }
    stopActionByTag(MenuItemSpriteFrameScaleActionTag);
    // The item is back at rest before the callback, which may leave the menu.
    setScale(_restScale);
    tovik::MenuItemSprite::activate();
}
