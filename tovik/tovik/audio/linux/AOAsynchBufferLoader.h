#pragma once
// The operation behind AOSoundEngine::loadBuffersAsynchronously: decodes each request's file
// into its sound id, advancing the engine's progress, then reports completion on the main
// thread with kAON_AsynchLoadComplete. The engine waits for it before it goes.

#include <vector>

#include "tovik/audio/linux/AOBufferLoadRequest.h"
#include "tovik/audio/linux/AOOperation.h"

namespace tovik {

class AOSoundEngine;

class AOAsynchBufferLoader : public AOOperation {
public:
    AOAsynchBufferLoader(std::vector<AOBufferLoadRequest> requests, AOSoundEngine* engine);

    void main() override;

private:
    std::vector<AOBufferLoadRequest> _requests;
    AOSoundEngine* _engine;
};

}  // namespace tovik
