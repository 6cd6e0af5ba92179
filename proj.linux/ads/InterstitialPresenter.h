#pragma once
// What the advertising front asks of the root view controller: show a ready interstitial, or
// load one for next time. The root view controller implements it.

#include <string>

class InterstitialPresenter {
public:
    virtual ~InterstitialPresenter() = default;
    virtual void showOrLoadInterstitial(const std::string& unitId) = 0;
};
