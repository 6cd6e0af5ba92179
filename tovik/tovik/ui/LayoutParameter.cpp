/*
 * Makes autoreleased base layout parameters and copies them: clone gets a new object of the same
 * kind from the virtual createCloneInstance, then fills it with copyProperties.
 */
#include "tovik/ui/LayoutParameter.h"

namespace tovik {
namespace ui {

LayoutParameter* LayoutParameter::create() {
    auto* parameter = new LayoutParameter();
    parameter->autorelease();
    return parameter;
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return LayoutParameter::create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    // A null model leaves the copy's margin as it was.
    if (model != nullptr) {
        _margin = model->_margin;
    }
}

}  // namespace ui
}  // namespace tovik
