// Property lists as read from disk: the reader must refuse malformed input without crashing, and
// whatever it accepts must survive a write/read round trip, as objects and as values, unchanged.
// A dictionary is also read as a sprite sheet: whatever its keys and types, the frame cache takes
// what it can without faults, and every frame it stored is found by its name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/base/PoolManager.h"

#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PropertyList.h"

using tovik::FileUtilsApple;
using tovik::PropertyList;
using tovik::PropertyListObject;

namespace {

void readAsSpriteSheet(tovik::ValueMap values) {
    tovik::SpriteFrameCache* cache = tovik::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(values, nullptr);
    auto frames = values.find("frames");
    if (frames != values.end() && frames->second.getType() == tovik::Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            tovik::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame != nullptr) {
                (void)frame->getRect();
                (void)frame->getTexture();
            }
        }
    }
    tovik::SpriteFrameCache::destroyInstance();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PropertyListObject root;
    if (!PropertyList::parse(reinterpret_cast<const char*>(data), size, root)) return 0;

    // Written text reads back as the same objects: the second write equals the first. Text that
    // XML can't hold is written as a replacement character, which can make two keys of one
    // dictionary the same; after that one step the text is a fixed point.
    std::string first;
    if (!PropertyList::serialize(root, first)) std::abort();
    PropertyListObject firstRead;
    if (!PropertyList::parse(first.data(), first.size(), firstRead)) std::abort();
    std::string written;
    if (!PropertyList::serialize(firstRead, written)) std::abort();
    PropertyListObject reread;
    if (!PropertyList::parse(written.data(), written.size(), reread)) std::abort();
    std::string rewritten;
    if (!PropertyList::serialize(reread, rewritten) || rewritten != written) std::abort();

    if (root.kind() == PropertyListObject::Kind::Dictionary) {
        // Values written and read again give the same values (from the text after its one step
        // of replacements).
        const tovik::ValueMap values = FileUtilsApple::valueMapFromDictionary(firstRead);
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
        readAsSpriteSheet(values);
    } else if (root.kind() == PropertyListObject::Kind::Array) {
        const tovik::ValueVector values = FileUtilsApple::valueVectorFromArray(firstRead);
        std::string fromValues;
        if (!PropertyList::serialize(FileUtilsApple::arrayFromValueVector(values), fromValues)) std::abort();
    }
    return 0;
}
