/*
 * Fades a music channel through its volume, and stops it by pausing so it can be resumed.
 */
#include "tovik/audio/linux/AOLongAudioSourceFader.h"

namespace tovik {

float AOLongAudioSourceFader::getTargetProperty() { return typedTarget()->volume(); }

void AOLongAudioSourceFader::setTargetProperty(float value) { typedTarget()->setVolume(value); }

void AOLongAudioSourceFader::stopTarget() { typedTarget()->pause(); }

}  // namespace tovik
