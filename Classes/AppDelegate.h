#pragma once
// The game's application delegate: the launch (services, string tables, screen setup, sprite
// sheets and sounds, the first scene) and the life-cycle calls. It is also the source of the
// three application events, dispatched as custom events through the director.

#include <string>
#include <vector>

#include "tovik/platform/Application.h"

extern const std::string ApplicationDidFinishLaunchingNotification;
extern const std::string ApplicationDidEnterBackgroundNotification;
extern const std::string ApplicationWillEnterForegroundNotification;

class AppDelegate : public tovik::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    // Starts the services, loads the string tables, chooses the screen setup and the theme,
    // loads the resources and fades from black into the first scene. False, with the file
    // named on the error stream, when a sprite sheet or a font can't be loaded: the game has
    // nothing to draw without them. False, with nothing said, when the run is asked to end
    // during the launch (endRequested): it stops between its steps.
    bool applicationDidFinishLaunching() override;
    // Stops the display link, saves the settings and tells the scene (a jump in the air pauses).
    void applicationDidEnterBackground() override;
    // Restarts the display link; a paused round stays paused.
    void applicationWillEnterForeground() override;

    // The sprite sheets, then the sounds, then the fonts. False, with the file and why named on
    // the error stream, when a sheet or its texture (the one beside it) can't be loaded, the sheet
    // names its texture outside its own folder, a folder searched before the sheet's holds its
    // texture without it (a language's folder that lost its sheet), the texture's size isn't the
    // one the sheet's metadata gives, the metadata or a frame the game asks for holds a key with a
    // value of another type than the engine reads, a sheet lacks a frame the game asks it for or
    // has one of no size or that doesn't fit its texture (its rectangle, untrimmed size or
    // offset), an earlier sheet added a frame of that name in its place (the earlier sheet is
    // named), or one of the game's fonts can't be loaded; a bitmap font must also give a line
    // height and hold every letter the game writes with it, of some size and inside its page image
    // (a file of the font's own folder), whose size must be the one the font gives; no letter's
    // offsets or advance, nor the line height, may reach further than the page is wide or high. A
    // TrueType font must draw every letter the game writes with it at each size. Every font makes
    // a label here as the scenes make theirs, so that the scenes never meet a label the engine
    // refuses to make. A sound that can't be loaded (decoded whole, as an effect is) is named with
    // why and left out: the game plays on without it. False, with nothing said, when the run is
    // asked to end meanwhile: it stops between the files.
    bool loadResource();

    // The English string table, then the current language's: a table that is missing or can't
    // be read is named in the log, once, and its keys fall back as missing ones do.
    static void loadStringTables();

    // The game's sprite sheets ("UI.plist", ...) in the order they load.
    static std::vector<std::string> spriteSheets();
    // Every frame the game asks `sheet` for, the themed ones of every theme; empty for a file
    // that is none of the game's sheets.
    static std::vector<std::string> framesOf(const std::string& sheet);
};
