/*
 * Creates the shared audio manager on the initialiser queue and announces it on the main thread.
 */
#include "tovik/audio/linux/AOAsynchInitialiser.h"

#include "tovik/audio/linux/AOAudioManager.h"

namespace tovik {

void AOAsynchInitialiser::main() { AOAudioManager::createSharedManager(true); }

}  // namespace tovik
