#pragma once
// Places the children with a relative parameter against the layout's edges or against another
// child named by its relative name. A child whose reference is not placed yet waits for the next
// pass; there are as many passes as widget children, so a chain of references resolves and a
// cycle leaves its members where they were.

#include "tovik/base/Vector.h"
#include "tovik/ui/LayoutManager.h"

namespace tovik {
namespace ui {

class Widget;
class RelativeLayoutParameter;

class RelativeLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;

    // The widget children, in child order; clears their placed flags.
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    // The child named by the widget's reference name, or null.
    Widget* getRelativeWidget(Widget* widget);
    // The base position; false when the reference is not placed yet.
    bool caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void caculateFinalPositionWithRelativeAlign();

    ptrdiff_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0;
    float _finalPositionY = 0;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace ui
}  // namespace tovik
