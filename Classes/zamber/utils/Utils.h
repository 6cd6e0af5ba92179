#pragma once
// Promotion hooks the game calls at launch, when the title screen is ready and on the back key.
// The game has no promotion service behind them (the cross-promotion overlay does its own
// work), so they do nothing.

namespace zamber {
namespace utils {

class Utils {
public:
    static void finishActivity();
    static void loadPromotion();
    static void setReadyToShowPromotion();
};

}  // namespace utils
}  // namespace zamber
