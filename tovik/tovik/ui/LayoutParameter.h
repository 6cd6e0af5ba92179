#pragma once
// What a widget tells its layout's manager about where it goes: its margins here, and in the
// linear and relative kinds a gravity or an alignment. A widget keeps one parameter of each kind
// and the last one set is current.

#include "tovik/base/Ref.h"
#include "tovik/ui/Margin.h"

namespace tovik {
namespace ui {

class LayoutParameter : public Ref {
public:
    enum class Type { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    // Zero margins, type NONE. Autoreleased.
    static LayoutParameter* create();
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new parameter of the same kind with this one's properties. Autoreleased.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    // The margin, and what the kinds add when the model is of the same kind.
    virtual void copyProperties(LayoutParameter* model);

protected:
    LayoutParameter() = default;

    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

}  // namespace ui
}  // namespace tovik
