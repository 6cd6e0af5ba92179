#pragma once
// Moves a sound source's pan; stops the source at the end when asked to.

#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOTargetPropertyModifier.h"

namespace tovik {

class AOSoundSourcePanner
    : public AOTargetPropertyModifier<AOSoundSource, &AOSoundSource::pan,
                                      &AOSoundSource::setPan, &AOSoundSource::stop> {
public:
    using AOTargetPropertyModifier::AOTargetPropertyModifier;
};

}  // namespace tovik
