// The game's settings file ("settings.plist") as found on disk, loaded through the data store
// as the settings are: any bytes load (as the stored values or as the defaults) without a crash,
// the settings' reads give numbers, and a new best score saved and loaded again reads back as
// saved.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "StoredFileFuzzing.h"
#include "zamber/data/Data.h"

using zamber::data::Data;

namespace {

// Frees a store whatever path leaves the target.
struct Release {
    void operator()(Data* data) const { data->release(); }
};
using Store = std::unique_ptr<Data, Release>;

Store open(const std::string& path) { return Store(new Data(tovik::ValueMap(), path)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::writeStoredFile("settings.plist", data, size);
    {
        Store settings = open(path);
        const long best = settings->getLong("score");
        (void)settings->getInt("background");
        const int shown = settings->getInt("ReadyShowCount");
        (void)settings->getInt("ReadyRetry");

        // A new best score is saved at once, with the counters changed since the last save.
        const long newBest = best < LONG_MAX ? best + 1 : best;
        const int newShown = shown < INT_MAX ? shown + 1 : shown;
        const bool stored = settings->set("score", newBest) && settings->set("ReadyShowCount", newShown);
        if (stored && settings->save()) {
            Store reloaded = open(path);
            if (reloaded->getLong("score") != newBest || reloaded->getInt("ReadyShowCount") != newShown) std::abort();
        }
    }
    fuzzing::emptyPrivateDirectory();
    return 0;
}
