/*
 * Stacks a layout's widget children top to bottom in child order, placing each one by its linear
 * parameter's gravity and margins and carrying a running top boundary from one child to the next.
 */
#include "tovik/ui/LinearVerticalLayoutManager.h"

#include "tovik/ui/LayoutProtocol.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/Widget.h"

namespace tovik {
namespace ui {

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    auto* manager = new LinearVerticalLayoutManager();
    manager->autorelease();
    return manager;
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*>& children = layout->getLayoutElements();
    // Y grows upward, so the first child starts against the content height.
    float topBoundary = layoutSize.height;
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(children.at(i));
        if (child == nullptr) {
            continue;
        }
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        // Children skipped here take no space and leave the boundary where it was.
        if (parameter == nullptr) {
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        // Puts the child's top edge on the boundary: with height 20, anchor y 0.5 and boundary
        // 100, y is 90.
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        float x = 0;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::RIGHT:
                x = layoutSize.width - (1.0f - anchor.x) * size.width;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
                x = layoutSize.width / 2.0f - size.width * (0.5f - anchor.x);
                break;
            default:
                x = anchor.x * size.width;
                break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Continuing the example with top margin 5, y is 85, so the next boundary is this child's
        // bottom edge 75 less its bottom margin.
        topBoundary = child->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

}  // namespace ui
}  // namespace tovik
