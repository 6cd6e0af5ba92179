#pragma once
// The operation behind AOAudioManager::initAsynchronously: creates the shared audio manager off
// the main thread (opening the device and context takes a while). The class lock makes it the
// one manager even if the main thread asks for it meanwhile; kAON_AudioManagerInitialised is
// then delivered on the main thread.

#include "tovik/audio/linux/AOOperation.h"

namespace tovik {

class AOAsynchInitialiser : public AOOperation {
public:
    void main() override;
};

}  // namespace tovik
