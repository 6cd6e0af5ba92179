#pragma once
// Fades a music channel's volume; pauses the channel at the end when asked to (so that it can
// be resumed where it was).

#include "tovik/audio/linux/AOLongAudioSource.h"
#include "tovik/audio/linux/AOTargetPropertyModifier.h"

namespace tovik {

class AOLongAudioSourceFader
    : public AOTargetPropertyModifier<AOLongAudioSource, &AOLongAudioSource::volume,
                                      &AOLongAudioSource::setVolume, &AOLongAudioSource::pause> {
public:
    using AOTargetPropertyModifier::AOTargetPropertyModifier;
};

}  // namespace tovik
