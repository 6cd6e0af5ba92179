#pragma once
// A character map as a glyph source: one image of equal cells, one per character in code
// order from a start character, left to right and top to bottom. Every letter advances by one
// cell; there is no kerning.

#include <string>

#include "tovik/2d/Font.h"

namespace tovik {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a property list naming the image ("textureFilename", beside the list) and giving
    // "itemWidth", "itemHeight" (pixels) and "firstChar". Null when the list can't be read, a
    // key is missing or of the wrong kind, a cell size isn't positive or the image can't be
    // loaded.
    static FontCharMap* create(const std::string& plistFile);
    // Cell sizes in points. Null when the image can't be loaded or a cell size isn't positive.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    FontAtlas* createFontAtlas() override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

    Texture2D* _texture;  // kept alive by the texture cache and, once built, by the atlas
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace tovik
