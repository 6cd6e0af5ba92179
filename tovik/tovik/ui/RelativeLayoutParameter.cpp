/*
 * Creates, clones and copies the relative layout parameter; copying takes the base parameter's
 * properties plus the align, the reference name and the widget's own relative name.
 */
#include "tovik/ui/RelativeLayoutParameter.h"

namespace tovik {
namespace ui {

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    auto* parameter = new RelativeLayoutParameter();
    parameter->autorelease();
    return parameter;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return RelativeLayoutParameter::create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another parameter kind leaves the align and both names unchanged.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

}  // namespace ui
}  // namespace tovik
