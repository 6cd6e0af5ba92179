#pragma once
// Sound effects on OpenAL: one device and context, a growable table of buffers indexed by sound
// id, and a fixed pool of up to 32 sources split into source groups. A loaded sound plays on the
// next source of its group (round robin) and the source's name comes back as the effect id, or
// one of the two sentinels below. Everything but buffer loading happens on the main thread.
// Buffers may also be loaded from other threads (loadBuffersAsynchronously): the buffer-load lock
// guards the buffer table and the sources' attached buffers, so the main thread takes it too
// wherever it reads them.
//
// A sound source object (AOSoundSource, from soundSourceForSound) reserves one source of the
// pool: the source is locked in its group, so the round robin skips it until the object goes.

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tovik/audio/linux/AOAudioInterruptTarget.h"
#include "tovik/audio/linux/AOBufferLoadRequest.h"

namespace tovik {

// Nothing was played: the engine is disabled or has no device, the sound is not loaded, or the
// group is silenced (the facade also answers it for a file it could not load).
constexpr ALuint AO_SOUND_ID_MUTED = 0x0FEEDBAB;
// No source could play it: none free in the group, an invalid group, or starting it failed.
constexpr ALuint AO_SOUND_ID_NO_SOURCE = 0x0FEEDFAC;

// Posted when a play fails with no OpenAL context current; the audio manager restores it.
extern const char* const kAON_BadAlContext;
// Posted on the main thread when an asynchronous buffer load has gone through all its requests.
extern const char* const kAON_AsynchLoadComplete;

class AOOperationQueue;
class AOSoundSource;

class AOSoundEngine : public AOAudioInterruptTarget {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowthStep = 16;

    AOSoundEngine();
    // Waits for asynchronous loads still running; sound source objects that outlive the engine
    // are cut off from it and do nothing.
    ~AOSoundEngine() override;
    AOSoundEngine(const AOSoundEngine&) = delete;
    AOSoundEngine& operator=(const AOSoundEngine&) = delete;

    // The mixer rate asked of the device (44100 Hz unless set before the engine is made).
    static void setMixerSampleRate(float rate);

    // Source groups: each size takes the next sources of the pool in order. Redefining stops
    // every sound first.
    bool defineSourceGroups(const std::vector<int>& sizes);
    int sourceGroupTotal() const { return int(_sourceGroups.size()); }
    // A non-interruptible group only hands out sources that are not playing.
    void setSourceGroupNonInterruptible(int groupId, bool nonInterruptible);
    // Disabling a group stops its sources and silences it: plays in it give AO_SOUND_ID_MUTED
    // until it is enabled again.
    void setSourceGroupEnabled(int groupId, bool enabled);
    bool sourceGroupEnabled(int groupId) const;

    // The effect id (a source name) or a sentinel.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    // A source of the group reserved for the sound, autoreleased (retain it to keep it); null
    // when the engine has no device, no source of the group is free, or the sound id lies
    // outside the buffer table.
    AOSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // Decodes the file (relative paths against the resources) into the sound id.
    bool loadBuffer(int soundId, const std::string& filePath);
    // Copies the PCM into the sound id's buffer, growing the table to reach the id; false when it can't.
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                            ALsizei frequency);
    // Stops and detaches every source playing the buffer, then leaves the id empty.
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferTotal() const;
    // Decodes the requests' files on a thread of their own, in order, advancing the progress by
    // 1 / count per request whether it loads or fails, then sets it to 1 and posts
    // kAON_AsynchLoadComplete on the main thread. Check each id with validateBufferId.
    void loadBuffersAsynchronously(std::vector<AOBufferLoadRequest> requests);

    // The listener gain; while muted, the gain that unmuting restores.
    float masterGain() const;
    void setMasterGain(float gain);
    void setMute(bool mute) override;
    bool mute() const override { return _mute; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return _enabled; }
    bool functioning() const { return _functioning; }
    ALenum lastErrorCode() const { return _lastErrorCode; }
    ALCcontext* openALContext() const { return _context; }
    ALCdevice* openALDevice() const { return _device; }
    int sourceTotal() const { return _sourceTotal; }
    bool getGainWorks() const { return _getGainWorks; }
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);

private:
    enum BufferState { BufferEmpty = 0, BufferLoaded = 1, BufferFailed = 2 };
    struct BufferInfo {
        ALuint bufferId = 0;
        int state = BufferEmpty;
        ALenum format = 0;
        ALsizei size = 0;
        ALsizei frequency = 0;
    };
    struct SourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
        // Reserved by a sound source object (kept here too, so that redefining the groups
        // keeps the reservation).
        bool locked = false;
        AOSoundSource* owner = nullptr;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool silenced = false;
        bool nonInterruptible = false;
        // Each status is source index << 1, bit 0 set while the source is locked.
        std::vector<int> sourceStatuses;
    };

    bool initOpenAL();
    void generateSources();
    void generateBuffers(int startIndex, int endIndex);
    void testGetGain();
    void setUpSourceGroups(const std::vector<int>& sizes);
    bool resizeBuffers(int increment);
    // Index into the source pool, or AO_SOUND_ID_NO_SOURCE.
    ALuint sourceIndexForSourceGroup(int sourceGroupId);
    static void mixerOutputRate(float rate);
    bool unloadBufferLocked(int soundId);
    bool validateBufferIdLocked(int soundId) const;

    // The sound source objects' side of the engine.
    friend class AOSoundSource;
    void lockSource(int sourceIndex, bool lock);
    // Stops the source when playing and attaches the sound's buffer; false on an OpenAL error.
    bool soundSourceAttachToBuffer(AOSoundSource* source, int soundId);
    // The object goes: its source is handed back to the round robin.
    void soundSourcePreRelease(AOSoundSource* source);

    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    std::vector<SourceGroup> _sourceGroups;
    int _sourceTotal = 0;
    float _gainBeforeMute = 1.0f;
    mutable std::mutex _bufferLoadMutex;
    bool _mute = false;
    bool _enabled = true;
    bool _functioning = false;
    bool _getGainWorks = false;
    ALenum _lastErrorCode = AL_NO_ERROR;
    float _asynchLoadProgress = 0.0f;
    // One queue per asynchronous load; finished ones are dropped when the next load starts.
    std::mutex _loadQueuesMutex;
    std::vector<std::unique_ptr<AOOperationQueue>> _loadQueues;
};

}  // namespace tovik
