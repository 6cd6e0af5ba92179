/*
 * Implements a menu item that shows up to three image nodes: normal, selected and disabled. Each
 * setter swaps the image in its slot through replaceImage, which adds the new child under its
 * role's tag before removing the old one, then reapplies visibility for the enabled state.
 * selected and unselected swap the normal and selected images during a press. The item's content
 * size follows the normal image.
 */
#include "tovik/2d/MenuItemSprite.h"

#include <new>

namespace tovik {

MenuItemSprite::~MenuItemSprite() = default;

// Returns null (and deletes the item) only when allocation fails, since init always returns true.
MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const Callback& callback) {
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item != nullptr && item->initWithNormalSprite(normalImage, selectedImage, disabledImage, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, const Callback& callback) {
    return create(normalImage, selectedImage, nullptr, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                          const Callback& callback) {
    // The callback init runs first so that _enabled is true when the setters compute visibility.
    initWithCallback(callback);
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// slot refers to one of the three image members, so the assignment at the end updates that member.
// Each image is anchored at its bottom-left corner so it covers the item from its origin.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
    if (image != nullptr) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2::ZERO);
    }
    if (slot != nullptr) {
        removeChild(slot, true);
    }
    slot = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) {
        return;
    }
    replaceImage(_normalImage, image, kNormalTag);
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // An image already in another role would be added twice; the same image again is no change.
    if (image != nullptr && (image == _normalImage || image == _selectedImage || image == _disabledImage)) {
        return;
    }
    replaceImage(_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image != nullptr && (image == _normalImage || image == _selectedImage || image == _disabledImage)) {
        return;
    }
    replaceImage(_disabledImage, image, kDisabledTag);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image the flag still changes, but visibility is left untouched.
    if (_normalImage == nullptr) {
        return;
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
    // With no selected image, the normal image stays shown while pressed.
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (_normalImage == nullptr) {
        return;
    }
    // This shows the normal image whatever _enabled is; a menu never presses a disabled item,
    // because getItemForTouch skips disabled items.
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
}

void MenuItemSprite::setEnabled(bool enabled) {
    // Setting the same state leaves visibility untouched, so a pressed image stays shown.
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void MenuItemSprite::updateImagesVisibility() {
    // The disabled image replaces the normal one only when it exists, so a disabled item with no
    // disabled image keeps showing the normal image. The selected image is always hidden here, so
    // calling a setter during a press ends the pressed look.
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    if (_normalImage != nullptr) {
        _normalImage->setVisible(!showDisabled);
    }
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(showDisabled);
    }
}

}  // namespace tovik
