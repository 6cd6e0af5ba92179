#pragma once
// Fades the sound engine's master gain; stops every effect at the end when asked to.

#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOTargetPropertyModifier.h"

namespace tovik {

class AOSoundEngineFader
    : public AOTargetPropertyModifier<AOSoundEngine, &AOSoundEngine::masterGain,
                                      &AOSoundEngine::setMasterGain, &AOSoundEngine::stopAllSounds> {
public:
    using AOTargetPropertyModifier::AOTargetPropertyModifier;
};

}  // namespace tovik
