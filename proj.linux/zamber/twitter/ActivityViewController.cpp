/*
 * Holds a copy of the items, retains their images for its lifetime, and answers once. send()
 * writes the first text item and the first image to ShareOutbox under service "activity", and
 * cancel() only dismisses; both end in finish(), which marks the sheet answered and dismisses it.
 * Once the sheet is shown, viewDidAppear lets ShareSheetSettings give the automatic answer.
 * makeView builds the sheet, whose buttons call the same two methods.
 */
#include "zamber/twitter/ActivityViewController.h"

#include "zamber/twitter/ShareSheetView.h"

#include "tovik/platform/linux/PlatformLog.h"
#include "zamber/twitter/PlatformImage.h"
#include "zamber/twitter/ShareOutbox.h"
#include "zamber/twitter/ShareSheetSettings.h"

ActivityViewController* ActivityViewController::create(const std::vector<Item>& items) {
    auto* controller = new ActivityViewController(items);
    controller->autorelease();
    return controller;
}

ActivityViewController::ActivityViewController(const std::vector<Item>& items) : _items(items) {
    for (Item& item : _items) {
        if (item.image != nullptr) item.image->retain();
    }
}

ActivityViewController::~ActivityViewController() {
    for (Item& item : _items) {
        if (item.image != nullptr) item.image->release();
    }
}

void ActivityViewController::setPopoverAnchor(const PopoverAnchor& anchor) {
    _anchor = anchor;
    _hasAnchor = true;
}

void ActivityViewController::viewDidAppear() {
    ShareSheetSettings::answerOnceShown(this, [this] { send(); }, [this] { cancel(); });
}

bool ActivityViewController::send() {
    if (_answered) return false;
    // The outbox takes one text and one image: the first of each kind.
    const std::string* text = nullptr;
    const PlatformImage* image = nullptr;
    for (const Item& item : _items) {
        // A text item is any item without an image, so an empty text still counts; for example,
        // items [image, "", "hi"] write "" and the image.
        if (item.image == nullptr && text == nullptr) text = &item.text;
        if (item.image != nullptr && image == nullptr) image = item.image;
    }
    // With no items nothing is written, and the send counts as delivered.
    bool delivered = true;
    if (text != nullptr || image != nullptr) {
        delivered = ShareOutbox::write("activity", text, image);
        if (!delivered) tovik::platformLog("%s: can't write to the outbox %s", describe().c_str(), ShareOutbox::directory().c_str());
    }
    finish();
    return delivered;
}

void ActivityViewController::cancel() {
    if (_answered) return;
    finish();
}

void ActivityViewController::finish() {
    _answered = true;
    // The retain keeps the sheet alive while dismissing drops what may be the last reference to
    // it.
    retain();
    dismissViewControllerAnimated(true);
    release();
}

PlatformView* ActivityViewController::makeView(double width, double height) {
    std::string text;
    PlatformImage* image = nullptr;
    for (const Item& item : _items) {
        // The sheet shows the first non-empty text and skips empty text items.
        if (text.empty() && !item.text.empty()) text = item.text;
        if (image == nullptr && item.image != nullptr) image = item.image;
    }
    return ShareSheetView::create(width, height, "Share", text, image, [this] { cancel(); }, [this] { send(); });
}
