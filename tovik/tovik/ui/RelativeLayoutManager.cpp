/*
 * Positions a relative layout's widget children against the layout's edges or against a sibling
 * named by its relative name. doLayout collects the widget children, then runs repeated passes; in
 * each pass an unplaced child with a relative parameter gets a base position from
 * caculateFinalPositionWithRelativeWidget, is shifted by its margins in
 * caculateFinalPositionWithRelativeAlign, then positioned and marked placed. The current widget,
 * the reference's parameter and the working position are members shared by these steps during one
 * doLayout.
 */
#include "tovik/ui/RelativeLayoutManager.h"

#include "tovik/ui/LayoutProtocol.h"
#include "tovik/ui/RelativeLayoutParameter.h"
#include "tovik/ui/Widget.h"

namespace tovik {
namespace ui {

using Align = RelativeLayoutParameter::RelativeAlign;

RelativeLayoutManager* RelativeLayoutManager::create() {
    auto* manager = new RelativeLayoutManager();
    manager->autorelease();
    return manager;
}

// Every widget child counts toward the pass count, with or without a relative parameter;
// non-widget nodes are neither counted nor placed.
Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    const Vector<Node*>& children = layout->getLayoutElements();
    Vector<Widget*> widgets;
    for (ptrdiff_t i = 0; i < children.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(children.at(i));
        if (child == nullptr) {
            continue;
        }
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
            // The placed flags are reset first so a reference's flag reflects this layout only,
            // not an earlier one.
            parameter->setPut(false);
        }
        // Adds to the count, which the previous doLayout's loop ran down to zero.
        ++_unlayoutChildCount;
        widgets.pushBack(child);
    }
    return widgets;
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    // A widget without a relative parameter, or with no reference name set, has no reference.
    const std::string& name = parameter != nullptr ? parameter->getRelativeToWidgetName() : std::string();
    if (name.empty()) {
        return nullptr;
    }
    // The first child in child order whose own relative name matches wins, so duplicate names
    // resolve to the earliest; the widget itself is among the candidates.
    for (ptrdiff_t i = 0; i < _widgetChildren.size(); ++i) {
        Widget* child = _widgetChildren.at(i);
        auto* childParameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        if (childParameter != nullptr && childParameter->getRelativeName() == name) {
            _relativeWidgetLP = childParameter;
            return child;
        }
    }
    return nullptr;
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _widgetChildren = getAllWidgets(layout);
    // Within a pass children go in child order, so a child whose reference appears earlier in the
    // list can be placed in the same pass; later passes skip placed children.
    while (_unlayoutChildCount > 0) {
        for (ptrdiff_t i = 0; i < _widgetChildren.size(); ++i) {
            _widget = _widgetChildren.at(i);
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
            // Children without a relative parameter are counted but never placed or moved.
            if (parameter == nullptr || parameter->isPut()) {
                continue;
            }
            // A false return leaves the child unplaced and unmoved for a later pass.
            if (!caculateFinalPositionWithRelativeWidget(layout)) {
                continue;
            }
            caculateFinalPositionWithRelativeAlign();
            _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPut(true);
        }
        --_unlayoutChildCount;
    }
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

// Computes the widget's base position, before margins, into the shared position members, with H as
// the top edge and zero as the left and bottom. Needs a relative parameter on the widget, which
// doLayout checks before calling.
bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    const Vec2 anchor = _widget->getAnchorPoint();
    const Size size = _widget->getContentSize();
    const Size layoutSize = layout->getLayoutContentSize();
    const float ax = anchor.x;
    const float ay = anchor.y;
    const float w = size.width;
    const float h = size.height;
    const float W = layoutSize.width;
    const float H = layoutSize.height;

    // Reset on each call, so an align value outside the listed cases yields the origin.
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    // Cleared first so a missing reference cannot leave the previous widget's reference parameter
    // for the placed check.
    _relativeWidgetLP = nullptr;
    Widget* relative = getRelativeWidget(_widget);
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Align align = parameter->getAlign();
    const unsigned alignValue = static_cast<unsigned>(align);

    // Only the sibling aligns, the contiguous enum range between these two values, need a
    // reference; this test depends on the enum's order.
    if (alignValue >= static_cast<unsigned>(Align::LOCATION_ABOVE_LEFTALIGN) &&
        alignValue <= static_cast<unsigned>(Align::LOCATION_BELOW_RIGHTALIGN)) {
        if (relative == nullptr) {
            return true;  // placed at its margins from the origin
        }
        // A found reference not yet placed defers this widget to a later pass.
        if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->isPut()) {
            return false;
        }
    }

    switch (align) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
            // Parent aligns put the widget's edge on the layout's edge, the anchor terms turning
            // an edge into the anchor's position; NONE counts as top left.
            _finalPositionX = ax * w;
            _finalPositionY = H - (1.0f - ay) * h;
            break;
        case Align::PARENT_TOP_CENTER_HORIZONTAL:
            _finalPositionX = W / 2.0f - w * (0.5f - ax);
            _finalPositionY = H - (1.0f - ay) * h;
            break;
        case Align::PARENT_TOP_RIGHT:
            _finalPositionX = W - (1.0f - ax) * w;
            _finalPositionY = H - (1.0f - ay) * h;
            break;
        case Align::PARENT_LEFT_CENTER_VERTICAL:
            _finalPositionX = ax * w;
            _finalPositionY = H / 2.0f - h * (0.5f - ay);
            break;
        case Align::CENTER_IN_PARENT:
            // With W 200, width 40 and anchor x 0.5 the x is 100; with anchor x 0 it is 80, a box
            // from 80 to 120, still centred on 100.
            _finalPositionX = W / 2.0f - w * (0.5f - ax);
            _finalPositionY = H / 2.0f - h * (0.5f - ay);
            break;
        case Align::PARENT_RIGHT_CENTER_VERTICAL:
            _finalPositionX = W - (1.0f - ax) * w;
            _finalPositionY = H / 2.0f - h * (0.5f - ay);
            break;
        case Align::PARENT_LEFT_BOTTOM:
            _finalPositionX = ax * w;
            _finalPositionY = ay * h;
            break;
        case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
            _finalPositionX = W / 2.0f - w * (0.5f - ax);
            _finalPositionY = ay * h;
            break;
        case Align::PARENT_RIGHT_BOTTOM:
            _finalPositionX = W - (1.0f - ax) * w;
            _finalPositionY = ay * h;
            break;
        case Align::LOCATION_ABOVE_LEFTALIGN:
            // Sibling aligns read the reference's boundaries as now placed; here the widget's
            // bottom sits on the reference's top and their left edges line up.
            _finalPositionX = relative->getLeftBoundary() + ax * w;
            _finalPositionY = relative->getTopBoundary() + ay * h;
            break;
        case Align::LOCATION_ABOVE_CENTER: {
            const Size rs = relative->getContentSize();
            // The widget's centre meets the reference's centre: reference left edge plus half its
            // width, moved from centre to anchor by ax*w - w/2.
            _finalPositionX = relative->getLeftBoundary() + rs.width / 2.0f + ax * w - w / 2.0f;
            _finalPositionY = relative->getTopBoundary() + ay * h;
            break;
        }
        case Align::LOCATION_ABOVE_RIGHTALIGN:
            _finalPositionX = relative->getRightBoundary() - (1.0f - ax) * w;
            _finalPositionY = relative->getTopBoundary() + ay * h;
            break;
        case Align::LOCATION_LEFT_OF_TOPALIGN:
            // The widget's right edge meets the reference's left edge, with their tops lined up.
            _finalPositionX = relative->getLeftBoundary() - (1.0f - ax) * w;
            _finalPositionY = relative->getTopBoundary() - (1.0f - ay) * h;
            break;
        case Align::LOCATION_LEFT_OF_CENTER: {
            const Size rs = relative->getContentSize();
            _finalPositionX = relative->getLeftBoundary() - (1.0f - ax) * w;
            _finalPositionY = relative->getBottomBoundary() + rs.height / 2.0f + ay * h - h / 2.0f;
            break;
        }
        case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
            _finalPositionX = relative->getLeftBoundary() - (1.0f - ax) * w;
            _finalPositionY = relative->getBottomBoundary() + ay * h;
            break;
        case Align::LOCATION_RIGHT_OF_TOPALIGN:
            _finalPositionX = relative->getRightBoundary() + ax * w;
            _finalPositionY = relative->getTopBoundary() - (1.0f - ay) * h;
            break;
        case Align::LOCATION_RIGHT_OF_CENTER: {
            const Size rs = relative->getContentSize();
            _finalPositionX = relative->getRightBoundary() + ax * w;
            _finalPositionY = relative->getBottomBoundary() + rs.height / 2.0f + ay * h - h / 2.0f;
            break;
        }
        case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
            _finalPositionX = relative->getRightBoundary() + ax * w;
            _finalPositionY = relative->getBottomBoundary() + ay * h;
            break;
        case Align::LOCATION_BELOW_LEFTALIGN:
            _finalPositionX = relative->getLeftBoundary() + ax * w;
            _finalPositionY = relative->getBottomBoundary() - (1.0f - ay) * h;
            break;
        case Align::LOCATION_BELOW_CENTER: {
            const Size rs = relative->getContentSize();
            _finalPositionX = relative->getLeftBoundary() + rs.width / 2.0f + ax * w - w / 2.0f;
            _finalPositionY = relative->getBottomBoundary() - (1.0f - ay) * h;
            break;
        }
        case Align::LOCATION_BELOW_RIGHTALIGN:
            _finalPositionX = relative->getRightBoundary() - (1.0f - ax) * w;
            _finalPositionY = relative->getBottomBoundary() - (1.0f - ay) * h;
            break;
        default:
            break;
    }
    return true;
}

// Shifts the base position by the margins on the sides the widget is held against: left adds,
// right subtracts, top subtracts and bottom adds, since y grows upward; a centred axis takes no
// margin.
void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign() {
    auto* parameter = static_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& margin = parameter->getMargin();
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
        // Sibling aligns share the margins of the parent align with matching held edges: right of
        // with tops aligned uses left and top, like top left.
        case Align::LOCATION_RIGHT_OF_TOPALIGN:
        case Align::LOCATION_BELOW_LEFTALIGN:
            _finalPositionX += margin.left;
            _finalPositionY -= margin.top;
            break;
        case Align::PARENT_TOP_CENTER_HORIZONTAL:
        // Centred horizontally, so only the vertical margin applies.
        case Align::LOCATION_BELOW_CENTER:
            _finalPositionY -= margin.top;
            break;
        case Align::PARENT_TOP_RIGHT:
        case Align::LOCATION_LEFT_OF_TOPALIGN:
        case Align::LOCATION_BELOW_RIGHTALIGN:
            _finalPositionX -= margin.right;
            _finalPositionY -= margin.top;
            break;
        case Align::PARENT_LEFT_CENTER_VERTICAL:
        case Align::LOCATION_RIGHT_OF_CENTER:
            _finalPositionX += margin.left;
            break;
        case Align::CENTER_IN_PARENT:
            break;
        case Align::PARENT_RIGHT_CENTER_VERTICAL:
        case Align::LOCATION_LEFT_OF_CENTER:
            // With a right margin of 10, a widget left of its reference ends 10 points further
            // from it.
            _finalPositionX -= margin.right;
            break;
        case Align::PARENT_LEFT_BOTTOM:
        case Align::LOCATION_ABOVE_LEFTALIGN:
        case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
            _finalPositionX += margin.left;
            _finalPositionY += margin.bottom;
            break;
        case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        case Align::LOCATION_ABOVE_CENTER:
            _finalPositionY += margin.bottom;
            break;
        case Align::PARENT_RIGHT_BOTTOM:
        case Align::LOCATION_ABOVE_RIGHTALIGN:
        case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
            _finalPositionX -= margin.right;
            _finalPositionY += margin.bottom;
            break;
        default:
            break;
    }
}

}  // namespace ui
}  // namespace tovik
