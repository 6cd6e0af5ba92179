/*
 * Places a layout's widget children left to right in child order: each child's left edge starts at
 * the previous placed child's right boundary plus that child's right margin, and its height in the
 * layout follows its linear gravity.
 */
#include "tovik/ui/LinearHorizontalLayoutManager.h"

#include "tovik/ui/LayoutProtocol.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/Widget.h"

namespace tovik {
namespace ui {

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    auto* manager = new LinearHorizontalLayoutManager();
    manager->autorelease();
    return manager;
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*>& children = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(children.at(i));
        // Children that are not widgets, or whose current parameter is not linear, are skipped and
        // do not move the boundary.
        if (child == nullptr) {
            continue;
        }
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (parameter == nullptr) {
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        // The position is the anchor's, so the anchor offset is added to put the left edge on the
        // boundary: boundary 10, anchor 0.5 and width 40 give x 30 before the margin.
        float x = leftBoundary + anchor.x * size.width;
        float y = 0;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::BOTTOM:
                y = anchor.y * size.height;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
                y = layoutSize.height / 2.0f - size.height * (0.5f - anchor.y);
                break;
            // Any other gravity puts the child's top edge at the layout's top.
            default:
                y = layoutSize.height - (1.0f - anchor.y) * size.height;
                break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

}  // namespace ui
}  // namespace tovik
