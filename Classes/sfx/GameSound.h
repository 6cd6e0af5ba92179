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
// The singleton is made on first use and never destroyed; it owns nothing but its two flags.
// Main thread only.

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

    // Plays only while music is enabled; the effects switch plays no part.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic(bool releaseData);
    // The engine's effect id, or kEffectNotPlayed without touching the engine while effects
    // are off.
    unsigned int playEffect(const std::string& path, bool loop);
    void stopEffect(unsigned int id);
    void pauseEffect(unsigned int id);

protected:
    // Reads both switches; protected so that only the singleton (and a test standing in for a
    // fresh start of the application) makes one.
    GameSound();

private:
    static GameSound* _instance;

    bool _effectsEnabled;
    bool _musicEnabled;
};
