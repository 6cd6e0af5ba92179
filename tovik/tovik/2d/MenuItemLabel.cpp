/*
 * Adds a press zoom and a disabled tint to a menu item that shows a label node. selected and
 * unselected each replace the running zoom, found by its tag, with a ScaleTo toward 1.2 times
 * _originalScale or back to it. activate stops every action and snaps the scale back before the
 * callback runs. setEnabled swaps between the saved colour and the disabled colour, which reach
 * the label through the colour cascading enabled in init.
 */
#include "tovik/2d/MenuItemLabel.h"

#include <new>

#include "tovik/2d/ScaleTo.h"

namespace tovik {

namespace {
constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;
}  // namespace

MenuItemLabel::~MenuItemLabel() = default;

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback) {
    auto* item = new (std::nothrow) MenuItemLabel();
    if (item != nullptr && item->initWithLabel(label, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemLabel::initWithLabel(Node* label, const Callback& callback) {
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    // The new label is added before the old one is removed, so an unchanged label returns early
    // instead of being added twice and then removed.
    if (label == _label) {
        return;
    }
    if (label != nullptr) {
        label->setAnchorPoint(Vec2::ZERO);
        // The item's content size follows the new label; a null label keeps the old size.
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label != nullptr) {
        removeChild(_label, true);
    }
    _label = label;
}

void MenuItemLabel::activate() {
    if (!_enabled) {
        return;
    }
    // This stops every action running on the item, not only the zoom.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // For example, at scale 1 the first press saves 1 and zooms toward 1.2. Releasing starts a
    // shrink toward 1. A new press at 1.1 finds that shrink, keeps 1 and zooms toward 1.2 rather
    // than 1.32.
    if (Action* running = getActionByTag(kZoomActionTag)) {
        // A press during the shrink zooms from the scale of the first press, so presses never
        // compound.
        stopAction(running);
    } else {
        _originalScale = getScale();
    }
    Action* zoom = ScaleTo::create(kZoomDuration, _originalScale * kZoomFactor);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected() {
    if (!_enabled) {
        return;
    }
    MenuItem::unselected();
    // Stopping the grow first keeps two ScaleTo actions from running against each other.
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(kZoomDuration, _originalScale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change saves or restores the colour; disabling twice would otherwise save the
    // grey as the colour to restore.
    if (_enabled != enabled) {
        if (!enabled) {
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

}  // namespace tovik
