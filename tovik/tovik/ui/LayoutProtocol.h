#pragma once
// What a layout manager sees of the container it arranges.

#include "tovik/base/Vector.h"
#include "tovik/math/Size.h"

namespace tovik {

class Node;

namespace ui {

class LayoutManager;

class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    // The manager for the container's layout type, or null. Autoreleased.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

}  // namespace ui
}  // namespace tovik
