#pragma once
// The parameter of a widget in a vertical or horizontal layout: margins and a gravity across the
// layout's direction.

#include "tovik/ui/LayoutParameter.h"

namespace tovik {
namespace ui {

class LinearLayoutParameter : public LayoutParameter {
public:
    // The managers act on RIGHT, BOTTOM, CENTER_VERTICAL and CENTER_HORIZONTAL; any other value
    // means top in a horizontal layout and left in a vertical one.
    enum class LinearGravity { NONE = 0, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    // Zero margins, gravity NONE. Autoreleased.
    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }

    LinearGravity _linearGravity = LinearGravity::NONE;
};

}  // namespace ui
}  // namespace tovik
