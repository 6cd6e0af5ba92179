#pragma once
// The stand-in for the platform's activity sheet, which lets the player pick any sharing
// target for its items (texts and images, in order). On tablets it shows as a popover anchored
// on a rectangle of a controller's view. On screen it waits for the player's answer: send()
// delivers the items to the ShareOutbox as service "activity" (an empty list delivers nothing)
// and the sheet dismisses itself; cancel() only dismisses it. With an automatic answer set
// (ShareSheetSettings), the answer comes on the main queue after the sheet appeared.

#include <string>
#include <vector>

#include "ViewController.h"

class PlatformImage;

class ActivityViewController : public ViewController {
public:
    // A text or an image; the sheet retains images.
    struct Item {
        std::string text;
        PlatformImage* image = nullptr;  // set for an image item
    };

    enum ArrowDirection { ArrowUp = 1, ArrowDown = 2, ArrowLeft = 4, ArrowRight = 8, ArrowAny = 15 };

    struct PopoverAnchor {
        ViewController* sourceController = nullptr;  // whose view the rectangle is in; not retained
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;
        int permittedArrowDirections = ArrowAny;
    };

    // Autoreleased.
    static ActivityViewController* create(const std::vector<Item>& items);
    ~ActivityViewController() override;

    const std::vector<Item>& getItems() const { return _items; }

    void setPopoverAnchor(const PopoverAnchor& anchor);
    bool hasPopoverAnchor() const { return _hasAnchor; }
    const PopoverAnchor& getPopoverAnchor() const { return _anchor; }

    // The player's answers; only the first one counts. send() is false when the outbox could
    // not be written.
    bool send();
    void cancel();

    std::string describe() const override { return "ActivityViewController"; }
    // The sheet: the first text and the first image of the items, Cancel and Post.
    PlatformView* makeView(double width, double height) override;

protected:
    void viewDidAppear() override;

private:
    explicit ActivityViewController(const std::vector<Item>& items);
    void finish();

    std::vector<Item> _items;
    PopoverAnchor _anchor;
    bool _hasAnchor = false;
    bool _answered = false;
};
