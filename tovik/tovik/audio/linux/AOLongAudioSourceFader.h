#pragma once
// Fades a music channel's volume; pauses the channel at the end when asked to (so that it can
// be resumed where it was).

#include "tovik/audio/linux/AOLongAudioSource.h"
#include "tovik/audio/linux/AOPropertyModifier.h"

namespace tovik {

class AOLongAudioSourceFader : public AOPropertyModifier {
public:
    AOLongAudioSourceFader(AOLongAudioSource* target, int interpolationType, float startVal, float endVal)
        : AOPropertyModifier(target, interpolationType, startVal, endVal) {}

    float getTargetProperty() override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    AOLongAudioSource* typedTarget() const { return static_cast<AOLongAudioSource*>(target()); }
};

}  // namespace tovik
