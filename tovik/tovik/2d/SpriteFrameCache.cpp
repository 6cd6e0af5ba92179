/*
 * Keeps the shared sprite-frame cache. addSpriteFramesWithFile resolves a sheet's path, reads it
 * as a property list, and loads its texture through the scene's texture cache. It then passes the
 * dictionary to addSpriteFramesWithDictionary, which builds one SpriteFrame per entry according to
 * the sheet's format and records aliases. getSpriteFrameByName tries the frame name first, then
 * the alias table. getInstance creates the singleton lazily, and destroyInstance releases it. The
 * file-name set makes a repeated load a no-op only after a successful one.
 */
#include "tovik/2d/SpriteFrameCache.h"

#include <cmath>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/base/GeometryStrings.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

namespace {

// The singleton: null before the first getInstance and again after destroyInstance.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Sheets come from disk: a missing key or one of another type reads as empty, never as a fault.
const Value& valueFor(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    // valueFor returns a reference, so the missing case needs a static Null that outlives the
    // call; a temporary would dangle.
    return it == map.end() ? Value::Null : it->second;
}

// A present key whose value is not a map yields the empty ValueMapNull, so callers can iterate or
// look up in the result without checking.
const ValueMap& mapFor(const ValueMap& map, const char* key) {
    const Value& value = valueFor(map, key);
    return value.getType() == Value::Type::MAP ? value.asValueMap() : ValueMapNull;
}

float floatFor(const ValueMap& map, const char* key) { return valueFor(map, key).asFloat(); }

// Unlike floatFor, only a real string is accepted: any other type, numbers included, gives an
// empty string, which texturePathFor treats as no name.
std::string stringFor(const ValueMap& map, const char* key) {
    const Value& value = valueFor(map, key);
    return value.getType() == Value::Type::STRING ? value.asString() : std::string();
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        // With nothrow new, a failed allocation leaves the pointer null, so this call returns null
        // and a later call tries again.
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache != nullptr) {
            // init's result is not checked; as written it always returns true.
            s_sharedSpriteFrameCache->init();
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (s_sharedSpriteFrameCache != nullptr) {
        s_sharedSpriteFrameCache->release();
        // Clearing the pointer lets a later getInstance build a fresh, empty cache.
        s_sharedSpriteFrameCache = nullptr;
    }
}

bool SpriteFrameCache::init() {
    // Only reserves room ahead of loading; it does not cap the number of aliases.
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

SpriteFrameCache::~SpriteFrameCache() = default;

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // Keyed by the name as passed, so two spellings of one sheet read it twice. The second read
    // adds no frames, because names already cached are skipped.
    if (_loadedFileNames.count(plist) != 0) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string sheetPath = files->fullPathForFilename(plist);
    ValueMap dictionary = files->getValueMapFromFile(sheetPath);

    // The texture is named from where the sheet was found: by its bare name, the search paths
    // could hand over a texture of that name from another folder (another language's), whose
    // pictures are not where this sheet's frames say.
    const std::string texturePath = texturePathFor(dictionary, sheetPath);
    TextureCache* textures = SceneContext::get()->getTextureCache();
    // A missing texture cache or an empty path (a texture named outside the sheet's folder) gives
    // no texture.
    Texture2D* texture = textures != nullptr && !texturePath.empty() ? textures->addImage(texturePath) : nullptr;
    if (texture == nullptr) {
        // Leaving before the insert below keeps the sheet unrecorded, so the next call retries it.
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames.insert(plist);
}

std::string SpriteFrameCache::texturePathFor(const ValueMap& dictionary, const std::string& plist) {
    std::string texturePath;
    // Metadata that is not a map reads as empty through mapFor, so the name is then derived from
    // the sheet's path.
    if (dictionary.find("metadata") != dictionary.end()) {
        texturePath = stringFor(mapFor(dictionary, "metadata"), "textureFileName");
    }
    if (!texturePath.empty()) {
        // A rejected name returns empty instead of falling back to the derived name, so the caller
        // loads no texture at all.
        if (!FileUtils::namesAFileInItsFolder(texturePath)) {
            return std::string();
        }
        return FileUtils::getInstance()->fullPathFromRelativeFile(texturePath, plist);
    }
    // For example, "ui/sheet.plist" has its dot at 8 and slash at 2, giving "ui/sheet.png". In
    // "v1.2/sheet" the dot comes before the slash, giving "v1.2/sheet.png".
    const size_t dot = plist.find_last_of('.');
    const size_t slash = plist.find_last_of('/');
    // A name without an extension gets ".png" appended; a dot in a directory name is no extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture) {
    const ValueMap& frames = mapFor(dictionary, "frames");
    // Without metadata the format is 0.
    int format = 0;
    if (dictionary.find("metadata") != dictionary.end()) {
        format = valueFor(mapFor(dictionary, "metadata"), "format").asInt();
    }
    // An unknown format adds no frames, yet addSpriteFramesWithFile still records the sheet as
    // loaded.
    if (format < 0 || format > 3) {
        return;
    }

    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        // A name already cached, from this sheet or an earlier one, keeps its first frame.
        if (_spriteFrames.at(name) != nullptr || entry.second.getType() != Value::Type::MAP) {
            continue;
        }
        const ValueMap& frame = entry.second.asValueMap();
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size originalSize;
        if (format == 0) {
            rect = Rect(floatFor(frame, "x"), floatFor(frame, "y"), floatFor(frame, "width"),
                        floatFor(frame, "height"));
            offset = Vec2(floatFor(frame, "offsetX"), floatFor(frame, "offsetY"));
            // Some tools write negative original sizes; only the magnitude means anything.
            originalSize = Size(std::fabs(static_cast<float>(valueFor(frame, "originalWidth").asInt())),
                                std::fabs(static_cast<float>(valueFor(frame, "originalHeight").asInt())));
        } else if (format == 1 || format == 2) {
            // Formats 1 and 2 store geometry as strings; only format 2 can mark a frame rotated.
            rect = RectFromString(stringFor(frame, "frame"));
            rotated = format == 2 && valueFor(frame, "rotated").asBool();
            offset = PointFromString(stringFor(frame, "offset"));
            originalSize = SizeFromString(stringFor(frame, "sourceSize"));
        } else {
            // Format 3 takes the rectangle's origin from textureRect but its size from spriteSize.
            const Size size = SizeFromString(stringFor(frame, "spriteSize"));
            offset = PointFromString(stringFor(frame, "spriteOffset"));
            originalSize = SizeFromString(stringFor(frame, "spriteSourceSize"));
            const Rect textureRect = RectFromString(stringFor(frame, "textureRect"));
            rect = Rect(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
            rotated = valueFor(frame, "textureRotated").asBool();
            const Value& aliases = valueFor(frame, "aliases");
            if (aliases.getType() == Value::Type::VECTOR) {
                for (const Value& alias : aliases.asValueVector()) {
                    if (alias.getType() == Value::Type::STRING) {
                        // An alias maps to a frame name, not a frame. A later sheet reusing the
                        // alias overwrites it, whereas a frame name keeps its first frame.
                        _spriteFramesAliases[alias.asString()] = Value(name);
                    }
                }
            }
        }
        // createWithTexture never fails per its declaration, so nothing is checked before the
        // insert.
        _spriteFrames.insert(name, SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize));
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // A direct name wins over an alias spelled the same.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame != nullptr) {
        return frame;
    }
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end() || alias->second.getType() != Value::Type::STRING) {
        return nullptr;
    }
    // Aliases resolve one step only, never chained; a target missing from the cache gives null.
    return _spriteFrames.at(alias->second.asString());
}

}  // namespace tovik
