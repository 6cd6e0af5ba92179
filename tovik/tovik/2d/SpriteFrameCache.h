#pragma once
// The process-wide store of sprite frames by name, filled from sprite sheets.
#include <set>
#include <string>

#include "tovik/2d/SpriteFrame.h"
#include "tovik/base/Map.h"
#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"

namespace tovik {

class Texture2D;

// A sheet is a property list: "frames" maps frame names to frame dictionaries and the optional
// "metadata" holds "format" (0 to 3) and "textureFileName". Numbers are pixels. The first sheet
// that names a frame keeps it; frames stay until the cache is destroyed.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // Loads a sheet once per name as passed. Its texture is the metadata's "textureFileName",
    // beside the sheet, or else the sheet's name with its extension replaced by ".png". A sheet
    // whose texture can't be loaded, or that names one outside its own folder, adds nothing and is
    // not recorded, so a later call tries again.
    void addSpriteFramesWithFile(const std::string& plist);
    // The name the texture of the sheet read from `plist` is looked up by: beside it when `plist`
    // is the path the sheet was found at. Empty when the sheet names its texture outside its own
    // folder (an absolute name, or one that goes up a level) or names a folder ("."): a sheet's
    // texture is a file of the sheet's folder, and a name that leads out of it reaches another
    // sheet's texture, or another language's.
    static std::string texturePathFor(const ValueMap& dictionary, const std::string& plist);
    // Adds the frames of an already-read sheet over the given texture. Entries that are not
    // dictionaries, and every entry of an unknown format, add nothing.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);

    // The frame under the name, else under the alias's target, else null.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    bool isSpriteFramesWithFileLoaded(const std::string& plist) const { return _loadedFileNames.count(plist) != 0; }

protected:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

private:
    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;
};

}  // namespace tovik
