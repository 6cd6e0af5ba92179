#pragma once
// A parsed bitmap-font description (.fnt, text or binary form): the glyph rectangles, offsets and
// advances on the font's one page image, its line height, padding and kerning pairs.
// FNTConfigLoadFile keeps one configuration per file name until FontFNT::purgeCachedData.

#include <cstdint>
#include <set>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"

namespace tovik {

struct _BMFontDef {
    unsigned int charID = 0;
    Rect rect;  // pixels on the page image
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct tFontDefHashElement;
struct tKerningHashElement;

class BMFontConfiguration : public Ref {
public:
    // Limits on what one file may declare; a file past them is refused.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
    static constexpr size_t kMaxFontDefinitions = 65536;
    static constexpr size_t kMaxKerningPairs = 1 << 18;
    // The line height the binary form can hold; a text form that gives another is refused.
    static constexpr long long kMaxLineHeight = 65535;
    // Letters are UTF-16 code units in the labels: a character past them is refused (in the atlas
    // it would replace the letter of its low 16 bits), as is a number in a text form that its
    // field can't hold (an offset or advance past 16 bits, a kerning past an int).
    static constexpr unsigned int kMaxCharID = 0xFFFF;

    // The parsed file autoreleased, or null when it yields no characters.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses bytes that were read from `fntFile` (whose directory page names are resolved
    // against); false when they are not a usable font description.
    bool parseData(const unsigned char* bytes, size_t size, const std::string& fntFile);

    BMFontConfiguration();
    ~BMFontConfiguration() override;

    // The definition of a character (the last one given for it), or null.
    const _BMFontDef* getFontDef(unsigned int charID) const;
    // Calls `visit` for every definition in the order of the file.
    template <class Visitor>
    void forEachFontDef(Visitor visit) const;
    size_t getFontDefCount() const;

    // The kerning amount of the pair, 0 when none.
    int getKerningAmount(unsigned short first, unsigned short second) const;
    size_t getKerningPairCount() const;

    int getCommonHeight() const { return _commonHeight; }
    // The size the font gives its page image ("scaleW" and "scaleH"), which its letters' numbers
    // are measured on; 0 for one it doesn't give.
    int getPageWidth() const { return _pageWidth; }
    int getPageHeight() const { return _pageHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    // The full path of the page image, beside the font or below its folder. Empty when the font
    // names it outside its own folder (an absolute name, or one that goes up a level) or names a
    // folder, as a sprite sheet's texture is refused: a font's page is a file of the font's
    // folder, and a name that leads out of it reaches another font's page. A font without one
    // makes no label.
    const std::string& getAtlasName() const { return _atlasName; }
    // The page image's name as the font writes it, for messages.
    const std::string& getPageName() const { return _pageName; }
    const std::set<unsigned int>* getCharacterSet() const { return _characterSet; }

private:
    std::set<unsigned int>* parseConfigFile(const std::string& fntFile);
    bool parseTextData(const char* text, size_t size, const std::string& fntFile);
    bool parseBinaryData(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseInfoLine(const std::string& line);
    bool parseCommonLine(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    bool parseCharacterDefinition(const std::string& line);
    bool parseKerningEntry(const std::string& line);
    bool addFontDef(const _BMFontDef& definition);
    bool addKerningEntry(int first, int second, int amount);
    void purgeTables();

    tFontDefHashElement* _fontDefDictionary = nullptr;
    int _commonHeight = 0;
    int _pageWidth = 0;
    int _pageHeight = 0;
    _BMFontPadding _padding;
    std::string _atlasName;
    std::string _pageName;
    tKerningHashElement* _kerningDictionary = nullptr;
    std::set<unsigned int>* _characterSet = nullptr;

    // Definitions in the order of the file (the hash table's own order).
    void visitFontDefs(void (*visit)(const _BMFontDef&, void*), void* context) const;
};

template <class Visitor>
void BMFontConfiguration::forEachFontDef(Visitor visit) const {
    visitFontDefs([](const _BMFontDef& definition, void* context) { (*static_cast<Visitor*>(context))(definition); },
                  &visit);
}

// The cached configuration of the file name, parsed on first use; null when it can't be parsed
// (nothing is cached then).
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

}  // namespace tovik
