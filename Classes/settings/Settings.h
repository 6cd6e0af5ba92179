#pragma once
// The game's persistent state: the best score, the background theme and the two counters that
// decide when the ready hint is shown, kept in "settings.plist" in the documents directory
// through the game's data store.
//
// Keys: "score" (the best score as decimal text), "background" (integer theme 0 to 2),
// "ReadyShowCount" and "ReadyRetry" (integers). A missing key reads as 0. A best score stored as
// a number (an older or hand-edited file) reads as that number. A value of the wrong kind, or a
// best score that isn't a whole number from 0 to the largest 32-bit score, whether stored as
// text, an integer or a real, reads as 0: a damaged or hand-edited file never hands the game a
// theme without scenery or a best score no round could beat.
//
// Only a new best score is saved at once; the theme and the counters are written with the next
// save. Copies of the game on one home share the file, and none undoes another's change: a save
// reads the file again under a lock the copies share and writes only what this copy changed
// since its last save (zamber::data::Data::save). The best score on disk is never lowered: it is
// read again first and the higher kept. The rounds counted in "ReadyShowCount" add up: a save
// adds this copy's new rounds to the count on disk. Both hold too for a save that lands on a file
// another copy saved without the lock while this one was held up (the store's save rules). The
// singleton is made on first use and lives to the end of the process.

#include <string>

#include "tovik/base/Ref.h"

namespace zamber {
namespace data {
class Data;
}
}  // namespace zamber

class Settings : public tovik::Ref {
public:
    static constexpr const char* kFileName = "settings.plist";

    static Settings* getInstance();

    // A settings object over the store file at path (loaded when it exists).
    explicit Settings(const std::string& path);
    ~Settings() override;

    bool save();

    long getScore();
    // Stores and saves score when it beats the best (the one held or the one on disk); false
    // (and nothing written) otherwise.
    bool updateScore(long score);

    // How many background themes there are.
    static constexpr int kThemeCount = 3;

    // The theme, 0 to kThemeCount - 1.
    int getBackground();
    // The theme as stored, which a hand-edited file may hold outside 0 to 2, as wide as an
    // integer there can be. The next draw avoids it, so it and the random numbers together decide
    // which theme comes.
    long getStoredBackground();
    // Draws another theme than the stored one and stores it (not saved here).
    void setBackground();

    int getReadyShowCount();
    void increaseReadyShowCount();
    int getReadyRetry();
    void setReadyRetry(int value);

private:
    int storedInteger(const char* key);
    // Takes the best score stored on disk when it is higher than the one held.
    void adoptStoredBest();
    // save(), with the store's lock held.
    bool saveLocked();

    zamber::data::Data* _data;
    // Rounds counted in "ReadyShowCount" since the last save.
    int _unsavedReadyShows = 0;
};
