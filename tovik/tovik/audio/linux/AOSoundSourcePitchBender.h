#pragma once
// Bends a sound source's pitch; stops the source at the end when asked to.

#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOPropertyModifier.h"

namespace tovik {

class AOSoundSourcePitchBender : public AOPropertyModifier {
public:
    AOSoundSourcePitchBender(AOSoundSource* target, int interpolationType, float startVal, float endVal)
        : AOPropertyModifier(target, interpolationType, startVal, endVal) {}

    float getTargetProperty() override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AOSoundSource* typedTarget() const { return static_cast<AOSoundSource*>(target()); }
};

}  // namespace tovik
