#pragma once
// What the layout managers ask of an element: its current layout parameter.

namespace tovik {
namespace ui {

class LayoutParameter;

class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace ui
}  // namespace tovik
