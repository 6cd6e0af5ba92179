#pragma once
// A node a menu can press: it has a selected state (shown while a finger rests on it), an
// enabled state (a disabled item never reacts) and a callback run when the press completes.
//
// Items live as children of a `Menu`, which finds the item under a touch, calls `selected` and
// `unselected` as the finger moves, and `activate` when it is lifted over the item. The kinds
// that show something (MenuItemLabel, MenuItemSprite) give the pressed state its look.

#include <functional>
#include <string>

#include "tovik/2d/Node.h"

namespace tovik {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    // Null (and deleted) when init fails.
    static MenuItem* create(const Callback& callback = nullptr);

    // Anchored at its centre, enabled, not selected.
    bool initWithCallback(const Callback& callback);

    // "<MenuItem | tag = %d>".
    std::string getDescription() const override;

    // Calls the callback with this item, when enabled and a callback is set.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    void setCallback(const Callback& callback) { _callback = callback; }

    // The item's content in its parent's space (position minus the anchor's offset).
    Rect rect() const;

protected:
    MenuItem() = default;
    ~MenuItem() override;

    bool _selected = false;
    bool _enabled = false;
    Callback _callback;
};

}  // namespace tovik
