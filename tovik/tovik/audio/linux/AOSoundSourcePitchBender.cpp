/*
 * Binds the pitch bender to a sound source: it changes the source's pitch and stops the source at
 * the end.
 */
#include "tovik/audio/linux/AOSoundSourcePitchBender.h"

namespace tovik {

float AOSoundSourcePitchBender::getTargetProperty() { return typedTarget()->pitch(); }

void AOSoundSourcePitchBender::setTargetProperty(float value) { typedTarget()->setPitch(value); }

void AOSoundSourcePitchBender::stopTarget() { typedTarget()->stop(); }

}  // namespace tovik
