/*
 * Wraps one AOMusicPlayer per loaded file and keeps volume, mute, loop count and the enable switch
 * on the source, so they outlive a file change and are pushed into each new player. _paused and
 * _stopped record the last request, and resume does nothing after a stop. A finished pass is
 * passed on to this source's delegate.
 */
#include "tovik/audio/linux/AOLongAudioSource.h"

#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/audio/linux/AOUtilities.h"

namespace tovik {

AOLongAudioSource::AOLongAudioSource(ALCdevice* device) : _device(device) {}

AOLongAudioSource::~AOLongAudioSource() = default;

void AOLongAudioSource::load(const std::string& path) {
    // Reloading the loaded file keeps the player; rewind restarts it from 0.
    if (_state == 1 && path == _filePath) {
        pause();
        rewind();
        return;
    }
    _player.reset();
    _filePath = path;
    _player = AOMusicPlayer::create(AOUtilities::fullPathFromRelativePath(path), _device);
    if (_player) {
        _player->prepareToPlay();
        _player->setDelegate(this);
        if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    // Marked loaded even when no player could be made, so isLoaded can be true while the play
    // calls do nothing.
    _state = 1;
}

void AOLongAudioSource::play() {
    if (!_enabled) return;
    systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player) _player->play();
}

void AOLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_player) _player->stop();
}

void AOLongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

void AOLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void AOLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_player) _player->play();
}

bool AOLongAudioSource::isPlaying() const { return _state != 0 && _player && _player->isPlaying(); }

void AOLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == 1 && !_mute && _player) _player->setVolume(volume);
}

void AOLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    // Muting sets the player to 0 but keeps _volume, so unmuting restores the earlier level.
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void AOLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled && _player) {
        _player->pause();
        _player->setCurrentTime(0.0);
    }
}

void AOLongAudioSource::setNumberOfLoops(long long loops) {
    if (_player) _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void AOLongAudioSource::audioPlayerDidFinishPlaying(AOMusicPlayer*, bool) {
    if (_delegate) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void AOLongAudioSource::audioPlayerBeginInterruption(AOMusicPlayer*) {}

void AOLongAudioSource::audioPlayerEndInterruption(AOMusicPlayer* player) {
    AOAudioManager* manager = AOAudioManager::existingManager();
    // Background music stays paused after an interruption when the manager has decided not to play
    // it; other channels, or any channel with no manager, restart.
    if (_backgroundMusic && manager && !manager->willPlayBackgroundMusic()) return;
    player->play();
}

}  // namespace tovik
