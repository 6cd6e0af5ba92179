#pragma once
// Game sounds: the game's one way to the audio engine.
//
// Two persistent switches decide what may sound: one for sound effects, one for background
// music. Both live in the engine's user-default store under "soundsystem_key_effects" and
// "soundsystem_key_background" (true when absent), are read once when the singleton is made,
// and are both written back and flushed whenever the effects switch changes. A switch that is
// off only stops new sounds; whatever is already playing goes on, and stopping or pausing is
// always passed through. Nothing in the game changes the music switch.
//
// A sound the launch can't load is left out, once the launch has named it: playing it does
// nothing, rather than ask the engine to try the file again, silently or naming it again, at
// every play.
//
// The singleton is made on first use and never destroyed; it owns nothing but its two flags and
// the sounds left out. Main thread only.

#include <set>
#include <string>
#include <vector>

class GameSound {
public:
    static GameSound* getInstance();

    // The nine bird calls the terrain picks from, in number order.
    static const std::vector<std::string> BirdSounds;

    // The effect id while effects are off: the engine's own id for an effect it did not play.
    static constexpr unsigned int kEffectNotPlayed = 0xFEEDBAB;

    bool isSoundEffectEnabled() const { return _effectsEnabled; }
    void setSoundEffectEnabled(bool enabled);
    // Writes both switches to the user defaults and saves them, so they survive a restart.
    void synthesize();

    // From now on, playing the sound at path (as the resources' search paths find it now), as
    // an effect or as music, does nothing.
    void leaveOut(const std::string& path);

    // Plays only while music is enabled, and the sound isn't left out; the effects switch plays
    // no part.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic(bool releaseData);
    // The engine's effect id, or kEffectNotPlayed without touching the engine while effects
    // are off or for a sound left out.
    unsigned int playEffect(const std::string& path, bool loop);
    void stopEffect(unsigned int id);
    void pauseEffect(unsigned int id);

protected:
    // Reads both switches; protected so that only the singleton (and a test standing in for a
    // fresh start of the application) makes one.
    GameSound();

private:
    static GameSound* _instance;

    bool isLeftOut(const std::string& path) const;

    bool _effectsEnabled;
    bool _musicEnabled;
    // By full path: a name stands for another file once the search paths change.
    std::set<std::string> _leftOut;
};
