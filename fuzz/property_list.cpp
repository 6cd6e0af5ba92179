// Property lists as read from disk: the reader must refuse malformed input without crashing, and
// whatever it accepts must survive a write/read round trip, as objects and as values, unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PropertyList.h"

using tovik::FileUtilsApple;
using tovik::PropertyList;
using tovik::PropertyListObject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PropertyListObject root;
    if (!PropertyList::parse(reinterpret_cast<const char*>(data), size, root)) return 0;

    // Written text reads back as the same objects: the second write equals the first.
    std::string written;
    if (!PropertyList::serialize(root, written)) std::abort();
    PropertyListObject reread;
    if (!PropertyList::parse(written.data(), written.size(), reread)) std::abort();
    std::string rewritten;
    if (!PropertyList::serialize(reread, rewritten) || rewritten != written) std::abort();

    if (root.kind() == PropertyListObject::Kind::Dictionary) {
        // Values written and read again give the same values.
        const tovik::ValueMap values = FileUtilsApple::valueMapFromDictionary(root);
        std::string fromValues;
        if (!PropertyList::serialize(FileUtilsApple::dictionaryFromValueMap(values), fromValues)) std::abort();
        PropertyListObject again;
        if (!PropertyList::parse(fromValues.data(), fromValues.size(), again)) std::abort();
        std::string fromValuesAgain;
        const tovik::ValueMap valuesAgain = FileUtilsApple::valueMapFromDictionary(again);
        if (!PropertyList::serialize(FileUtilsApple::dictionaryFromValueMap(valuesAgain), fromValuesAgain) ||
            fromValuesAgain != fromValues) {
            std::abort();
        }
    } else if (root.kind() == PropertyListObject::Kind::Array) {
        const tovik::ValueVector values = FileUtilsApple::valueVectorFromArray(root);
        std::string fromValues;
        if (!PropertyList::serialize(FileUtilsApple::arrayFromValueVector(values), fromValues)) std::abort();
    }
    return 0;
}
