/*
 * Implements the base menu item: a node with selected and enabled flags and a callback. A menu
 * sets the flags through selected and unselected and ends a press with activate, which runs the
 * callback under a RetainGuard. rect reports the item's area in its parent's space.
 */
#include "tovik/2d/MenuItem.h"

#include <cstdio>
#include <new>

#include "tovik/base/RetainGuard.h"

namespace tovik {

MenuItem::~MenuItem() = default;

MenuItem* MenuItem::create(const Callback& callback) {
    auto* item = new (std::nothrow) MenuItem();
    if (item != nullptr && item->initWithCallback(callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

// Always returns true; the callback may be empty, in which case activate does nothing.
bool MenuItem::initWithCallback(const Callback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<MenuItem | tag = %d>", _tag);
    return text;
}

void MenuItem::activate() {
    if (_enabled && _callback) {
        // The callback may remove the item (or its whole scene); the item and the callback it
        // is running stay alive until it returns.
        RetainGuard keepAlive(this);
        _callback(this);
    }
}

void MenuItem::selected() { _selected = true; }

void MenuItem::unselected() { _selected = false; }

void MenuItem::setEnabled(bool enabled) { _enabled = enabled; }

Rect MenuItem::rect() const {
    // For example, position (100,50), size 40x20 and anchor (0.5,0.5) give the rect (80,40,40,20).
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

}  // namespace tovik
