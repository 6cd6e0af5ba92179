/*
 * Binds the fader to the sound engine: it fades the master gain, and stopping stops every sound.
 */
#include "tovik/audio/linux/AOSoundEngineFader.h"

namespace tovik {

float AOSoundEngineFader::getTargetProperty() { return typedTarget()->masterGain(); }

void AOSoundEngineFader::setTargetProperty(float value) { typedTarget()->setMasterGain(value); }

void AOSoundEngineFader::stopTarget() { typedTarget()->stopAllSounds(); }

}  // namespace tovik
