// The social layer's store ("facebook.plist") as found on disk, loaded through the data store as
// the social layer does: any bytes load without a crash; the logged-in user and the profiles are
// read as the layer reads them; a profile saved at login and the purge at logout both survive a
// save and a new load.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "StoredFileFuzzing.h"
#include "zamber/data/Data.h"
#include "zamber/facebook/GraphUser.h"
#include "zamber/facebook/__Facebook.h"

using zamber::data::Data;
using zamber::facebook::FacebookDataProfilesKey;
using zamber::facebook::FacebookDataUserIDKey;
using zamber::facebook::GraphUser;

namespace {

struct Release {
    void operator()(Data* data) const { data->release(); }
};
using Store = std::unique_ptr<Data, Release>;

Store open(const std::string& path) { return Store(new Data(tovik::ValueMap(), path)); }

// Reads every profile the way the layer looks one up: by the key path of its user id.
void readProfiles(Data& store) {
    const std::string user = store.getString(FacebookDataUserIDKey);
    if (!user.empty()) (void)store.getLong(FacebookDataProfilesKey + "/" + user + "/" + GraphUser::SCORE);
    const tovik::Value& profiles = store.get(FacebookDataProfilesKey);
    if (profiles.getType() != tovik::Value::Type::MAP) return;
    int budget = 256;  // each input reads at most this many profiles
    for (const auto& entry : profiles.asValueMap()) {
        if (--budget < 0) break;
        const std::string base = FacebookDataProfilesKey + "/" + entry.first + "/";
        (void)store.getString(base + GraphUser::NAME);
        (void)store.getLong(base + GraphUser::SCORE);
        (void)store.getBool(base + GraphUser::INSTALLED);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::writeStoredFile("facebook.plist", data, size);
    {
        Store store = open(path);
        readProfiles(*store);

        // Login: the user's profile is kept under its id and the id is remembered.
        const std::string id = "100001";
        tovik::ValueMap profile;
        profile[GraphUser::ID] = tovik::Value(id);
        profile[GraphUser::NAME] = tovik::Value("Player");
        profile[GraphUser::INSTALLED] = tovik::Value(true);
        const bool stored = store->set(FacebookDataProfilesKey + "/" + id, tovik::Value(profile)) &&
                            store->set(FacebookDataUserIDKey, id);
        if (stored && store->save()) {
            Store reloaded = open(path);
            if (reloaded->getString(FacebookDataUserIDKey) != id ||
                reloaded->getString(FacebookDataProfilesKey + "/" + id + "/" + GraphUser::NAME) != "Player") {
                std::abort();
            }
            readProfiles(*reloaded);
        }

        // Logout: both are forgotten, and stay forgotten after a new load.
        store->clear(FacebookDataProfilesKey);
        store->clear(FacebookDataUserIDKey);
        if (store->save()) {
            Store reloaded = open(path);
            if (!reloaded->getString(FacebookDataUserIDKey).empty() ||
                reloaded->get(FacebookDataProfilesKey).getType() != tovik::Value::Type::NONE) {
                std::abort();
            }
        }
    }
    fuzzing::emptyPrivateDirectory();
    return 0;
}
