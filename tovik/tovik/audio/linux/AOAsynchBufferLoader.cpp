#include "tovik/audio/linux/AOAsynchBufferLoader.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

AOAsynchBufferLoader::AOAsynchBufferLoader(std::vector<AOBufferLoadRequest> requests, AOSoundEngine* engine)
    : _requests(std::move(requests)), _engine(engine) {}

void AOAsynchBufferLoader::main() {
    // Buffers belong to the engine's device: with its context on this thread, loads go through
    // even while the main thread has no context current (an audio-session interruption).
    ALCcontext* previous = alcGetThreadContext();
    alcSetThreadContext(_engine->openALContext());
    _engine->setAsynchLoadProgress(0.0f);
    const float step = _requests.empty() ? 0.0f : 1.0f / float(_requests.size());
    for (const AOBufferLoadRequest& request : _requests) {
        // A file that cannot be loaded leaves its id failed; the others still load.
        _engine->loadBuffer(request.soundId, request.filePath);
        _engine->setAsynchLoadProgress(_engine->asynchLoadProgress() + step);
    }
    _engine->setAsynchLoadProgress(1.0f);
    alcSetThreadContext(previous);
    AONotificationCenter::defaultCenter().postOnMainThread(kAON_AsynchLoadComplete);
}

}  // namespace tovik
