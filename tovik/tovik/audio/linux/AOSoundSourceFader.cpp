/*
 * Binds the fader to a sound source: it fades the source's gain and stops the source at the end.
 */
#include "tovik/audio/linux/AOSoundSourceFader.h"

namespace tovik {

float AOSoundSourceFader::getTargetProperty() { return typedTarget()->gain(); }

void AOSoundSourceFader::setTargetProperty(float value) { typedTarget()->setGain(value); }

void AOSoundSourceFader::stopTarget() { typedTarget()->stop(); }

}  // namespace tovik
