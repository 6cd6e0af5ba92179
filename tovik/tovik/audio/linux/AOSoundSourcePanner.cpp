/*
 * Binds the panner to a sound source: it moves the source's pan (its x position) and stops the
 * source.
 */
#include "tovik/audio/linux/AOSoundSourcePanner.h"

namespace tovik {

float AOSoundSourcePanner::getTargetProperty() { return typedTarget()->pan(); }

void AOSoundSourcePanner::setTargetProperty(float value) { typedTarget()->setPan(value); }

void AOSoundSourcePanner::stopTarget() { typedTarget()->stop(); }

}  // namespace tovik
