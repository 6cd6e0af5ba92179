/*
 * Creates, clones and copies the linear layout parameter; copying takes what the base parameter
 * copies and adds the linear gravity.
 */
#include "tovik/ui/LinearLayoutParameter.h"

namespace tovik {
namespace ui {

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* parameter = new LinearLayoutParameter();
    parameter->autorelease();
    return parameter;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another parameter kind leaves this gravity unchanged.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _linearGravity = linear->_linearGravity;
    }
}

}  // namespace ui
}  // namespace tovik
