#pragma once
// Places the children with a linear parameter left to right, each after the previous one's
// right edge and right margin, at the top, the bottom or the middle by their gravity.

#include "tovik/ui/LayoutManager.h"

namespace tovik {
namespace ui {

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

}  // namespace ui
}  // namespace tovik
