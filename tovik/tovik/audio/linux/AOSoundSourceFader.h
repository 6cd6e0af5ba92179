#pragma once
// Fades a sound source's gain; stops the source at the end when asked to.

#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOTargetPropertyModifier.h"

namespace tovik {

class AOSoundSourceFader
    : public AOTargetPropertyModifier<AOSoundSource, &AOSoundSource::gain,
                                      &AOSoundSource::setGain, &AOSoundSource::stop> {
public:
    using AOTargetPropertyModifier::AOTargetPropertyModifier;
};

}  // namespace tovik
