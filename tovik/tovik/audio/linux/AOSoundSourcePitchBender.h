#pragma once
// Bends a sound source's pitch; stops the source at the end when asked to.

#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOTargetPropertyModifier.h"

namespace tovik {

class AOSoundSourcePitchBender
    : public AOTargetPropertyModifier<AOSoundSource, &AOSoundSource::pitch,
                                      &AOSoundSource::setPitch, &AOSoundSource::stop> {
public:
    using AOTargetPropertyModifier::AOTargetPropertyModifier;
};

}  // namespace tovik
