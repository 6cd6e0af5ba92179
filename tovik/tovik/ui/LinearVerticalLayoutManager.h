#pragma once
// Places the children with a linear parameter top to bottom, each under the previous one's
// bottom edge and bottom margin, at the left, the right or the middle by their gravity.

#include "tovik/ui/LayoutManager.h"

namespace tovik {
namespace ui {

class LinearVerticalLayoutManager : public LayoutManager {
public:
    // Autoreleased.
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

}  // namespace ui
}  // namespace tovik
