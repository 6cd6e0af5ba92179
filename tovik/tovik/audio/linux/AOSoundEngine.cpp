/*
 * Owns the OpenAL device and context, a fixed array of sources and a growable table of buffers for
 * short sounds. Sources are split into consecutive groups; playSound takes a free source from a
 * group round robin, attaches a loaded buffer and starts it. Buffers load on the calling thread or
 * through operation queues whose loaders write back into the table, and _bufferLoadMutex guards
 * every access to that table. AOSoundSource objects lock their source out of the round robin until
 * released, and master gain and mute act on this context's listener.
 */
#include "tovik/audio/linux/AOSoundEngine.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "tovik/audio/linux/AOAsynchBufferLoader.h"
#include "tovik/audio/linux/AOAudioFile.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOOperationQueue.h"
#include "tovik/audio/linux/AOOutputDevice.h"
#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOUtilities.h"

namespace tovik {

// The bad-context name is posted by playSound when a play fails and no context is current.
const char* const kAON_BadAlContext = "kAON_BadAlContext";
const char* const kAON_AsynchLoadComplete = "kAON_AsynchLoadComplete";

namespace {

// Used when setMixerSampleRate was not called before the engine starts.
float s_mixerSampleRate = 44100.0f;
bool s_mixerSampleRateSet = false;

}  // namespace

void AOSoundEngine::setMixerSampleRate(float rate) {
    s_mixerSampleRate = rate;
    s_mixerSampleRateSet = true;
}

// Some OpenAL implementations let the mixer's output rate be chosen through an extension
// procedure; where it is absent the device keeps its own rate.
void AOSoundEngine::mixerOutputRate(float rate) {
    using MixerOutputRateProc = ALvoid (*)(const ALdouble);
    // Looked up once per process thanks to the static, with no device given, so the answer does
    // not depend on the device opened later.
    static MixerOutputRateProc proc = reinterpret_cast<MixerOutputRateProc>(
        alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (proc) proc(rate);
}

// Buffer names are made for the initial table size, and by default one group holds every source
// OpenAL granted. If initOpenAL fails, _functioning stays false and the play, load and source
// calls return early.
AOSoundEngine::AOSoundEngine() {
    _buffers.resize(kInitialBufferTotal);
    if (initOpenAL()) {
        setUpSourceGroups({_sourceTotal});
        _functioning = true;
        _gainBeforeMute = masterGain();
        _mute = false;
        _enabled = true;
        // Needs the sources just generated; records whether this OpenAL reads a source's gain back
        // unchanged.
        testGetGain();
    } else {
        _functioning = false;
    }
}

// Teardown order matters: loaders stop first, then sound source objects are cut loose, then
// sources, buffers, context and device are freed in that order.
AOSoundEngine::~AOSoundEngine() {
    // Loaders still running write into the buffer table: they finish first.
    {
        std::lock_guard<std::mutex> lock(_loadQueuesMutex);
        // Destroying each queue waits for its operations, so no loader writes into the buffer
        // table after this.
        _loadQueues.clear();
    }
    for (SourceInfo& source : _sources)
        if (source.owner) source.owner->detachFromEngine();
    // Another context may be current on this thread; the deletes below need this one.
    if (_context) alcMakeContextCurrent(_context);
    if (_functioning) stopAllSounds();
    _sourceGroups.clear();
    if (_context) {
        for (SourceInfo& source : _sources) {
            if (!source.usable) continue;
            // Each source gives up its buffer before deletion, so the buffer deletes that follow
            // are not refused for buffers still attached.
            alSourcei(source.sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &source.sourceId);
            source.usable = false;
        }
        for (BufferInfo& buffer : _buffers) alDeleteBuffers(1, &buffer.bufferId);
        // Errors from the deletes are cleared so they do not surface to the next OpenAL caller.
        alGetError();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
    }
    _buffers.clear();
    // Closed last, once no context on it remains.
    if (_device) alcCloseDevice(_device);
}

// Returns false only when no device opens; a device on which no context could be made still counts
// as success, with _context left null.
bool AOSoundEngine::initOpenAL() {
    _context = nullptr;
    if (!s_mixerSampleRateSet) setMixerSampleRate(44100.0f);
    mixerOutputRate(s_mixerSampleRate);
    _device = AOOutputDevice::open();
    if (!_device) return false;
    _context = alcCreateContext(_device, AOOutputDevice::contextAttributes());
    if (_context) {
        alcMakeContextCurrent(_context);
        // Names are made for every slot of the table, 0 to size − 1, while the context is current.
        generateBuffers(0, int(_buffers.size()) - 1);
        generateSources();
    }
    alGetError();
    return true;
}

// Stops at the first refusal, so usable sources are always a run from index 0 and _sourceTotal
// ends that run: if OpenAL grants 24, indices 0–23 are usable and every later one is reset.
void AOSoundEngine::generateSources() {
    _sourceTotal = 0;
    for (int i = 0; i < kMaxSources; ++i) {
        SourceInfo& source = _sources[i];
        alGetError();
        alGenSources(1, &source.sourceId);
        bool ok = alGetError() == AL_NO_ERROR;
        if (ok) {
            // Binding buffer 0 checks the new name really works as a source; if not, it is deleted
            // and counted as a refusal.
            alSourcei(source.sourceId, AL_BUFFER, 0);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteSources(1, &source.sourceId);
                alGetError();
                ok = false;
            }
        }
        if (!ok) {
            // OpenAL grants no more: this source and every later one stay unusable.
            for (int j = i; j < kMaxSources; ++j) _sources[j] = SourceInfo();
            break;
        }
        source.usable = true;
        source.attachedBufferId = 0;
        ++_sourceTotal;
    }
}

// Inclusive range. A slot whose name could not be made is marked failed, which
// validateBufferIdLocked rejects.
void AOSoundEngine::generateBuffers(int startIndex, int endIndex) {
    for (int i = startIndex; i <= endIndex; ++i) {
        BufferInfo& buffer = _buffers[size_t(i)];
        alGetError();
        alGenBuffers(1, &buffer.bufferId);
        buffer.state = alGetError() == AL_NO_ERROR ? BufferEmpty : BufferFailed;
    }
}

// Sets 0, then 0.7, and reads back: _getGainWorks is true only if exactly 0.7f returns. Source 0
// keeps gain 0.7 afterwards.
void AOSoundEngine::testGetGain() {
    if (_sourceTotal == 0) return;
    const ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    _getGainWorks = gain == 0.7f;
    alGetError();
}

// ---- Source groups

void AOSoundEngine::setUpSourceGroups(const std::vector<int>& sizes) {
    // Groups are rebuilt from scratch, so round robin positions start over.
    _sourceGroups.clear();
    _sourceGroups.resize(sizes.size());
    int nextSourceIndex = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
        SourceGroup& group = _sourceGroups[g];
        // A group never names more sources than OpenAL granted.
        int size = sizes[g] > 0 ? sizes[g] : 0;
        // Groups take consecutive sources and are clamped to what is left: sizes {4, 2, 10} with
        // 12 sources give sources 0–3, 4–5 and 6–11, the last group cut to 6.
        if (size > _sourceTotal - nextSourceIndex) size = _sourceTotal - nextSourceIndex;
        group.totalSources = size;
        group.sourceStatuses.resize(size_t(size));
        for (int i = 0; i < size; ++i, ++nextSourceIndex)
            group.sourceStatuses[size_t(i)] = (nextSourceIndex << 1) | (_sources[nextSourceIndex].locked ? 1 : 0);
    }
}

bool AOSoundEngine::defineSourceGroups(const std::vector<int>& sizes) {
    // Sounds are stopped first, since the old groups' sources may land in other groups. Always
    // returns true.
    if (!_sourceGroups.empty()) stopAllSounds();
    setUpSourceGroups(sizes);
    return true;
}

void AOSoundEngine::setSourceGroupNonInterruptible(int groupId, bool nonInterruptible) {
    if (groupId < 0 || groupId >= sourceGroupTotal()) return;
    _sourceGroups[size_t(groupId)].nonInterruptible = nonInterruptible;
}

// Disabling stops the group's sources at once, and playSound then answers AO_SOUND_ID_MUTED for
// it; enabling restarts nothing.
void AOSoundEngine::setSourceGroupEnabled(int groupId, bool enabled) {
    if (groupId < 0 || groupId >= sourceGroupTotal()) return;
    _sourceGroups[size_t(groupId)].silenced = !enabled;
    if (!enabled) stopSourceGroup(groupId);
}

bool AOSoundEngine::sourceGroupEnabled(int groupId) const {
    if (groupId < 0 || groupId >= sourceGroupTotal()) return false;
    return !_sourceGroups[size_t(groupId)].silenced;
}

// Walks the group's ring once from startIndex, skipping locked slots and, in a non-interruptible
// group, sources still playing; a hit moves startIndex past it. With 3 slots, startIndex 1, slot 1
// locked and slot 2 free, slot 2's source is returned and startIndex becomes 0. The result is an
// index into _sources, not an OpenAL name.
ALuint AOSoundEngine::sourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return AO_SOUND_ID_NO_SOURCE;
    SourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    const int total = group.totalSources;
    if (total == 0) return AO_SOUND_ID_NO_SOURCE;
    if (group.startIndex >= total) group.startIndex = 0;
    group.currentIndex = group.startIndex;
    do {
        const int status = group.sourceStatuses[size_t(group.currentIndex)];
        if ((status & 1) == 0) {
            const int sourceIndex = status >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = AL_INITIAL;
                alGetSourcei(_sources[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                group.startIndex = group.currentIndex + 1 >= total ? 0 : group.currentIndex + 1;
                return ALuint(sourceIndex);
            }
        }
        group.currentIndex = group.currentIndex + 1 >= total ? 0 : group.currentIndex + 1;
    } while (group.currentIndex != group.startIndex);
    return AO_SOUND_ID_NO_SOURCE;
}

// ---- Playing

ALuint AOSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
    // AO_SOUND_ID_MUTED for a disabled engine, an id not loaded or a silenced group;
    // AO_SOUND_ID_NO_SOURCE when no source is free, the group id is out of range or OpenAL fails;
    // otherwise the OpenAL source name.
    if (!_enabled || !_functioning) return AO_SOUND_ID_MUTED;
    // Held to the end: a load on another thread may grow the table or replace this buffer.
    std::unique_lock<std::mutex> lock(_bufferLoadMutex);
    if (!validateBufferIdLocked(soundId)) return AO_SOUND_ID_MUTED;
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() &&
        _sourceGroups[size_t(sourceGroupId)].silenced)
        return AO_SOUND_ID_MUTED;

    const ALuint sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == AO_SOUND_ID_NO_SOURCE) return AO_SOUND_ID_NO_SOURCE;

    SourceInfo& source = _sources[sourceIndex];
    const ALuint bufferId = _buffers[size_t(soundId)].bufferId;
    alGetError();
    ALint state = AL_INITIAL;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    // A playing source is stopped before rebinding, since OpenAL refuses to change a playing
    // source's buffer.
    if (state == AL_PLAYING) alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, ALint(bufferId));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    // Panning is the source's place on the x axis, the listener at the origin.
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from the setup calls are dropped; only the play call decides success.
    alGetError();
    alSourcePlay(source.sourceId);

    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // Recorded so unloadBufferLocked can find sources still using this buffer.
        source.attachedBufferId = bufferId;
        return source.sourceId;
    }
    // Unlocked before posting, as handlers run right away and may call back into methods that take
    // this mutex.
    lock.unlock();
    if (!alcGetCurrentContext()) AONotificationCenter::defaultCenter().post(kAON_BadAlContext);
    return AO_SOUND_ID_NO_SOURCE;
}

// Takes the OpenAL source name that playSound returns; any error from a stale name is cleared.
void AOSoundEngine::stopSound(ALuint sourceId) {
    if (!_functioning) return;
    alSourceStop(sourceId);
    alGetError();
}

void AOSoundEngine::pauseSound(ALuint sourceId) {
    if (!_functioning) return;
    alSourcePause(sourceId);
    alGetError();
}

void AOSoundEngine::resumeSound(ALuint sourceId) {
    if (!_functioning) return;
    ALint state = AL_INITIAL;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source restarts; stopped or finished ones stay as they are.
    if (alGetError() == AL_NO_ERROR && state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

void AOSoundEngine::stopAllSounds() {
    // Covers every granted source, including those locked by sound source objects.
    for (int i = 0; i < _sourceTotal; ++i) alSourceStop(_sources[i].sourceId);
    alGetError();
}

void AOSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) pauseSound(_sources[i].sourceId);
}

void AOSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) resumeSound(_sources[i].sourceId);
}

void AOSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    for (int status : _sourceGroups[size_t(sourceGroupId)].sourceStatuses)
        alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

// ---- Buffers

bool AOSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    // An unresolved path fails at once, with the table unchanged.
    const std::string path = AOUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
    void* data = AOGetOpenALAudioData(path.c_str(), &size, &format, &frequency);
    // OpenAL copies the samples; the decoded block is not kept.
    const bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    std::free(data);
    return loaded;
}

int AOSoundEngine::bufferTotal() const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return int(_buffers.size());
}

// With the buffer-load lock held. False, with the table as it was, when the new total would not
// fit the table's int total or the memory for it can't be had.
bool AOSoundEngine::resizeBuffers(int increment) {
    // With a table of 32, an increment of 16 gives 48 slots and new names for slots 32–47; zero,
    // negative or int-overflowing increments change nothing.
    const int oldTotal = int(_buffers.size());
    if (increment <= 0 || increment > std::numeric_limits<int>::max() - oldTotal) return false;
    try {
        _buffers.resize(size_t(oldTotal) + size_t(increment));
    } catch (const std::bad_alloc&) {
        return false;
    }
    generateBuffers(oldTotal, oldTotal + increment - 1);
    return true;
}

bool AOSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format,
                                       ALsizei size, ALsizei frequency) {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    if (!_functioning || soundId < 0) return false;
    const int total = int(_buffers.size());
    // Grows in whole growth steps until the id fits: with a table of 32 and a step of 16, id 47
    // adds 16 (size 48) and id 48 adds 32 (size 64).
    if (soundId >= total) {
        // Counted wide: for an id near the largest int the step would overflow.
        const int64_t increment = (int64_t(soundId - total) / kBufferGrowthStep + 1) * kBufferGrowthStep;
        if (increment > std::numeric_limits<int>::max() || !resizeBuffers(int(increment))) return false;
    }
    BufferInfo& buffer = _buffers[size_t(soundId)];
    // Even with no data the table has grown, and the slot is marked failed, so playSound rejects
    // it even if it held a sound before.
    if (!soundData) {
        buffer.state = BufferFailed;
        return false;
    }
    // Reloading first unloads, which stops and detaches every source using the buffer and gives it
    // a fresh name, since OpenAL refuses new data for an attached buffer.
    if (buffer.state == BufferLoaded && !unloadBufferLocked(soundId)) return false;
    alGetError();
    alBufferData(buffer.bufferId, format, soundData, size, frequency);
    if (alGetError() != AL_NO_ERROR) {
        buffer.state = BufferFailed;
        return false;
    }
    // Kept for the size, frequency and duration queries.
    buffer.format = format;
    buffer.size = size;
    buffer.frequency = frequency;
    buffer.state = BufferLoaded;
    return true;
}

bool AOSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return unloadBufferLocked(soundId);
}

// Stops and detaches every granted source bound to this buffer, then deletes the name and makes a
// new one, leaving the slot empty and ready for the next load. A failure at either step leaves it
// failed.
bool AOSoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= int(_buffers.size())) return false;
    BufferInfo& buffer = _buffers[size_t(soundId)];
    for (int i = 0; i < _sourceTotal; ++i) {
        SourceInfo& source = _sources[i];
        if (source.attachedBufferId != buffer.bufferId) continue;
        alSourceStop(source.sourceId);
        alGetError();
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR) source.attachedBufferId = 0;
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    if (alGetError() != AL_NO_ERROR) {
        buffer.state = BufferFailed;
        return false;
    }
    alGenBuffers(1, &buffer.bufferId);
    if (alGetError() != AL_NO_ERROR) {
        buffer.state = BufferFailed;
        return false;
    }
    buffer.state = BufferEmpty;
    return true;
}

bool AOSoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return validateBufferIdLocked(soundId);
}

// Only loaded slots pass; empty and failed slots and ids outside the table do not.
bool AOSoundEngine::validateBufferIdLocked(int soundId) const {
    return soundId >= 0 && soundId < int(_buffers.size()) && _buffers[size_t(soundId)].state == BufferLoaded;
}

// −1 for any id not loaded.
ALsizei AOSoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return validateBufferIdLocked(soundId) ? _buffers[size_t(soundId)].size : -1;
}

ALsizei AOSoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return validateBufferIdLocked(soundId) ? _buffers[size_t(soundId)].frequency : -1;
}

float AOSoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    if (!validateBufferIdLocked(soundId)) return -1.0f;
    const BufferInfo& buffer = _buffers[size_t(soundId)];
    // The factor is one over bytes per frame: 88200 bytes of 16-bit stereo at 22050 Hz give 88200
    // / 22050 × 0.25 = 1.0 s. Any other format gives 0.
    float factor = 0.0f;
    switch (buffer.format) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16: factor = 0.5f; break;
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: break;
    }
    return float(buffer.size) / float(buffer.frequency) * factor;
}

// ---- Gain, mute, enable

float AOSoundEngine::masterGain() const {
    // While muted the listener sits at 0, so the saved gain is reported.
    if (_mute) return _gainBeforeMute;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void AOSoundEngine::setMasterGain(float gain) {
    // While muted only the saved gain changes; unmuting applies it.
    if (_mute) {
        _gainBeforeMute = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
    alGetError();
}

void AOSoundEngine::setMute(bool mute) {
    // Repeating the current state does nothing, so a second mute cannot save 0 over the real gain.
    if (mute == _mute) return;
    if (mute) {
        alGetListenerf(AL_GAIN, &_gainBeforeMute);
        _mute = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        alListenerf(AL_GAIN, _gainBeforeMute);
    }
    alGetError();
}

void AOSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    // Disabling stops every sound and makes playSound answer AO_SOUND_ID_MUTED; enabling restarts
    // nothing.
    _enabled = enabled;
    if (!enabled) stopAllSounds();
}

float AOSoundEngine::asynchLoadProgress() const {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    return _asynchLoadProgress;
}

void AOSoundEngine::setAsynchLoadProgress(float progress) {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    _asynchLoadProgress = progress;
}

// ---- Asynchronous loading

void AOSoundEngine::loadBuffersAsynchronously(std::vector<AOBufferLoadRequest> requests) {
    // Each batch gets a queue, and so a thread, of its own, so batches load side by side. Idle
    // queues are dropped first; their finished threads join at once. Progress is reset to 0 for
    // the new batch and is one value for all batches.
    std::lock_guard<std::mutex> lock(_loadQueuesMutex);
    setAsynchLoadProgress(0.0f);
    for (size_t i = 0; i < _loadQueues.size();) {
        if (_loadQueues[i]->isIdle()) _loadQueues.erase(_loadQueues.begin() + long(i));
        else ++i;
    }
    _loadQueues.push_back(std::make_unique<AOOperationQueue>());
    _loadQueues.back()->addOperation(std::make_unique<AOAsynchBufferLoader>(std::move(requests), this));
}

// ---- Sound source objects

AOSoundSource* AOSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    // Takes a source from the group's round robin and locks it out before attaching, with its
    // owner recorded, so a failed attach can hand it back through the release. Unlike playSound,
    // the id only has to lie inside the table and the engine need not be enabled. Pitch, pan, gain
    // and looping are reset on success, and the object is returned autoreleased.
    if (!_functioning) return nullptr;
    const ALuint sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == AO_SOUND_ID_NO_SOURCE) return nullptr;
    const int index = int(sourceIndex);
    AOSoundSource* source = new AOSoundSource(_sources[index].sourceId, index, this);
    lockSource(index, true);
    _sources[index].owner = source;
    if (!soundSourceAttachToBuffer(source, soundId)) {
        source->release();  // hands the source back to the round robin
        return nullptr;
    }
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

// Sets the flag on the source and on its status bit in every group: for source 5, status 10
// becomes 11 when locked and 10 again when unlocked.
void AOSoundEngine::lockSource(int sourceIndex, bool lock) {
    if (sourceIndex < 0 || sourceIndex >= kMaxSources) return;
    _sources[sourceIndex].locked = lock;
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if (status >> 1 != sourceIndex) continue;
            status = lock ? (status | 1) : (status & ~1);
        }
    }
}

bool AOSoundEngine::soundSourceAttachToBuffer(AOSoundSource* source, int soundId) {
    std::lock_guard<std::mutex> lock(_bufferLoadMutex);
    // An id outside the table names no buffer at all.
    if (soundId < 0 || soundId >= int(_buffers.size())) return false;
    SourceInfo& info = _sources[source->sourceIndex()];
    const ALuint bufferId = _buffers[size_t(soundId)].bufferId;
    alGetError();
    ALint state = AL_INITIAL;
    alGetSourcei(info.sourceId, AL_SOURCE_STATE, &state);
    // Stopped before rebinding, since OpenAL refuses to change a playing source's buffer.
    if (state == AL_PLAYING) alSourceStop(info.sourceId);
    alSourcei(info.sourceId, AL_BUFFER, ALint(bufferId));
    if (alGetError() != AL_NO_ERROR) return false;
    info.attachedBufferId = bufferId;
    source->_soundId = soundId;
    return true;
}

// Only the recorded owner unlocks the source, so an object whose source has passed to another
// owner changes nothing.
void AOSoundEngine::soundSourcePreRelease(AOSoundSource* source) {
    const int index = source->sourceIndex();
    if (index < 0 || index >= kMaxSources || _sources[index].owner != source) return;
    _sources[index].owner = nullptr;
    lockSource(index, false);
}

}  // namespace tovik
