#pragma once
// The one implementation behind the named property modifiers (AOSoundSourceFader and its
// siblings): a modifier bound to one kind of target, whose property it reads and sets, and which
// it stops, through three member functions of that target. A named modifier only picks the
// target type and the three functions; everything else is AOPropertyModifier's.

#include "tovik/audio/linux/AOPropertyModifier.h"

namespace tovik {

// `getProperty` returns the property as a float, `setProperty` takes one, and `stopTarget`
// takes no argument (its result, if any, is dropped).
template <class Target, auto getProperty, auto setProperty, auto stopTargetCall>
class AOTargetPropertyModifier : public AOPropertyModifier {
public:
    AOTargetPropertyModifier(Target* target, int interpolationType, float startVal, float endVal)
        : AOPropertyModifier(target, interpolationType, startVal, endVal) {}

    float getTargetProperty() override { return (typedTarget()->*getProperty)(); }

protected:
    void setTargetProperty(float value) override { (typedTarget()->*setProperty)(value); }
    void stopTarget() override { (typedTarget()->*stopTargetCall)(); }

private:
    // The constructor only takes a Target, so the base's target is always one.
    Target* typedTarget() const { return static_cast<Target*>(target()); }
};

}  // namespace tovik
