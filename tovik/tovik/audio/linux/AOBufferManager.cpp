/*
 * Hands out sound ids for file paths, loading through the engine only on a path's first request
 * and recycling the ids of released files.
 */
#include "tovik/audio/linux/AOBufferManager.h"

#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

AOBufferManager::AOBufferManager(AOSoundEngine* engine) : _engine(engine) { _soundIds.reserve(64); }

int AOBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const auto found = _soundIds.find(filePath);
    if (found != _soundIds.end()) return found->second;
    if (!create) return -1;
    int soundId;
    // Freed ids are reused last-in first-out: after releasing 3 and then 5, the next new file gets
    // 5.
    if (!_freedIds.empty()) {
        soundId = _freedIds.back();
        _freedIds.pop_back();
    } else {
        soundId = _nextId++;
    }
    if (!_engine->loadBuffer(soundId, filePath)) {
        // The id goes back on the free list, so a failed load uses up no id.
        _freedIds.push_back(soundId);
        return -1;
    }
    _soundIds[filePath] = soundId;
    return soundId;
}

void AOBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    _engine->unloadBuffer(soundId);
    _soundIds.erase(filePath);
    _freedIds.push_back(soundId);
}

}  // namespace tovik
