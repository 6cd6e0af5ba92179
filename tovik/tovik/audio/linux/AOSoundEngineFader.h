#pragma once
// Fades the sound engine's master gain; stops every effect at the end when asked to.

#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOPropertyModifier.h"

namespace tovik {

class AOSoundEngineFader : public AOPropertyModifier {
public:
    AOSoundEngineFader(AOSoundEngine* target, int interpolationType, float startVal, float endVal)
        : AOPropertyModifier(target, interpolationType, startVal, endVal) {}

    float getTargetProperty() override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AOSoundEngine* typedTarget() const { return static_cast<AOSoundEngine*>(target()); }
};

}  // namespace tovik
