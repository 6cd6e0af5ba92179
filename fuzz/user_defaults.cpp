// The platform's user defaults file ("UserDefaults.plist" in the config directory) as found on
// disk, read through the store's own first use: any bytes give a store (the stored dictionary
// or an empty one) without a crash, and a value written and saved reads back after the store is
// made again from the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "StoredFileFuzzing.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/StandardUserDefaults.h"

using tovik::PlatformPaths;
using tovik::PropertyListObject;
using tovik::StandardUserDefaults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool homeSet = [] {
        PlatformPaths::setHomeDirectory(fuzzing::privateDirectory());
        return true;
    }();
    (void)homeSet;
    const std::string config = PlatformPaths::configDirectory();
    if (config.compare(0, fuzzing::privateDirectory().size() + 1, fuzzing::privateDirectory() + "/") != 0) std::abort();
    const std::string relative = config.substr(fuzzing::privateDirectory().size() + 1);
    const std::string path = fuzzing::writeStoredFile(relative + "/" + StandardUserDefaults::kFileName, data, size);

    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    if (defaults->path() != path) std::abort();
    (void)defaults->objectForKey("AppleLanguages");
    (void)defaults->objectForKey("score");
    defaults->setObject("score", PropertyListObject::integer(98765));
    const bool saved = defaults->synchronize();
    StandardUserDefaults::destroyInstance();

    if (saved) {
        const auto score = StandardUserDefaults::getInstance()->objectForKey("score");
        if (!score || score->kind() != PropertyListObject::Kind::Integer || score->integerValue() != 98765) std::abort();
        StandardUserDefaults::destroyInstance();
    }
    fuzzing::emptyPrivateDirectory();
    return 0;
}
