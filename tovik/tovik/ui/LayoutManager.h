#pragma once
// Places the widget children of a layout once; the layout makes one for each layout pass.

#include "tovik/base/Ref.h"

namespace tovik {
namespace ui {

class LayoutProtocol;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

}  // namespace ui
}  // namespace tovik
