#pragma once
// A menu item that shows one of three image nodes: the normal image at rest, the selected image
// while pressed (the normal one when it has none), the disabled image while disabled (the
// normal one when it has none). The images are children tagged 1, 2 and 3, anchored at their
// bottom-left corner; the item takes the normal image's size.

#include "tovik/2d/MenuItem.h"

namespace tovik {

class MenuItemSprite : public MenuItem {
public:
    enum ImageTag { kNormalTag = 1, kSelectedTag = 2, kDisabledTag = 3 };

    // Null (and deleted) when init fails.
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage = nullptr,
                                  const Callback& callback = nullptr);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, const Callback& callback);

    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage, const Callback& callback);

    // Each replaces (and removes with cleanup) the image it had; null removes it.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;
    ~MenuItemSprite() override;

    // Shows the image that fits the enabled state at rest.
    virtual void updateImagesVisibility();

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;

private:
    // Swaps `slot` for `image` as the child with `tag`.
    void replaceImage(Node*& slot, Node* image, int tag);
};

}  // namespace tovik
