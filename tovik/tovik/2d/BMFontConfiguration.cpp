#include "tovik/2d/BMFontConfiguration.h"

#include <uthash.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tovik/base/Data.h"
#include "tovik/platform/FileUtils.h"

namespace tovik {

struct tFontDefHashElement {
    unsigned int key;
    _BMFontDef fontDef;
    UT_hash_handle hh;
};

struct tKerningHashElement {
    int key;  // (first << 16) | (second & 0xFFFF)
    int amount;
    UT_hash_handle hh;
};

namespace {

int kerningKey(uint32_t first, uint32_t second) { return static_cast<int>((first << 16) | (second & 0xFFFF)); }

// The token that starts at the first `key` of the line and ends before the next space, or "".
std::string tokenAt(const std::string& line, const char* key) {
    const size_t start = line.find(key);
    if (start == std::string::npos) return std::string();
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

template <class T>
bool readToken(const std::string& line, const char* key, const char* format, T* out) {
    const std::string token = tokenAt(line, key);
    return !token.empty() && std::sscanf(token.c_str(), format, out) == 1;
}

enum class Integer {
    Absent,  // no key, or no number after it
    Read,
    Unfit,   // a number its field can't hold
};

// The whole number after `key` on the line, within [lowest, highest]. A number the field can't
// hold (beyond it, or with a fraction or an exponent) is Unfit, never wrapped or cut short: a
// wrapped offset moves a letter far away, and a wrapped letter id names another letter.
Integer readInteger(const std::string& line, const char* key, long long lowest, long long highest, long long* out) {
    const std::string token = tokenAt(line, key);
    if (token.empty()) return Integer::Absent;
    const char* digits = token.c_str() + std::strlen(key);
    const char* first = digits + (*digits == '-' || *digits == '+' ? 1 : 0);
    if (*first < '0' || *first > '9') return Integer::Absent;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(digits, &end, 10);
    // The number ends the token, or white space does (a CR before the line feed, a tab).
    const bool whole = *end == '\0' || std::isspace(static_cast<unsigned char>(*end));
    if (errno == ERANGE || !whole || value < lowest || value > highest) return Integer::Unfit;
    *out = value;
    return Integer::Read;
}

// What a line's numbers give together: Unfit when any is, else Absent when any is.
Integer together(std::initializer_list<Integer> integers) {
    Integer worst = Integer::Read;
    for (Integer integer : integers) {
        if (integer == Integer::Unfit) return Integer::Unfit;
        if (integer == Integer::Absent) worst = Integer::Absent;
    }
    return worst;
}

uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t readS16(const unsigned char* p) { return static_cast<int16_t>(readU16(p)); }
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The page image's full path, beside the font or below its folder; empty when the font names it
// anywhere else (see FileUtils::namesAFileInItsFolder).
std::string pageImagePath(const std::string& pageName, const std::string& fntFile) {
    if (!FileUtils::namesAFileInItsFolder(pageName)) {
        return std::string();
    }
    return FileUtils::getInstance()->fullPathFromRelativeFile(pageName, fntFile);
}

}  // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    if (configuration->parseConfigFile(fntFile) == nullptr) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::BMFontConfiguration() = default;

BMFontConfiguration::~BMFontConfiguration() {
    purgeTables();
    delete _characterSet;
}

void BMFontConfiguration::purgeTables() {
    tFontDefHashElement* current = nullptr;
    tFontDefHashElement* next = nullptr;
    HASH_ITER(hh, _fontDefDictionary, current, next) {
        HASH_DEL(_fontDefDictionary, current);
        delete current;
    }
    tKerningHashElement* kerning = nullptr;
    tKerningHashElement* nextKerning = nullptr;
    HASH_ITER(hh, _kerningDictionary, kerning, nextKerning) {
        HASH_DEL(_kerningDictionary, kerning);
        delete kerning;
    }
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    const Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) return nullptr;
    if (!parseData(data.getBytes(), static_cast<size_t>(data.getSize()), fullPath)) return nullptr;
    // A description without a single character still describes a font (its line height and
    // page); it just makes no atlas, so a label drawn with it shows nothing.
    return _characterSet;
}

bool BMFontConfiguration::parseData(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    purgeTables();
    delete _characterSet;
    _characterSet = nullptr;
    if (bytes == nullptr || size == 0 || size > kMaxFileSize) return false;

    _characterSet = new std::set<unsigned int>();
    const bool parsed = size >= 3 && std::memcmp(bytes, "BMF", 3) == 0
                            ? parseBinaryData(bytes, size, fntFile)
                            : parseTextData(reinterpret_cast<const char*>(bytes), size, fntFile);
    if (!parsed) {
        purgeTables();
        delete _characterSet;
        _characterSet = nullptr;
    }
    return parsed;
}

bool BMFontConfiguration::parseTextData(const char* text, size_t size, const std::string& fntFile) {
    size_t start = 0;
    while (start < size) {
        const char* lineEnd = static_cast<const char*>(std::memchr(text + start, '\n', size - start));
        const size_t end = lineEnd != nullptr ? static_cast<size_t>(lineEnd - text) : size;
        const std::string line(text + start, end - start);
        start = end + 1;

        if (line.compare(0, 9, "info face") == 0) {
            parseInfoLine(line);
        } else if (line.compare(0, 17, "common lineHeight") == 0) {
            if (!parseCommonLine(line)) return false;
        } else if (line.compare(0, 7, "page id") == 0) {
            parseImageFileName(line, fntFile);
        } else if (line.compare(0, 7, "chars c") == 0) {
            // the character count: the char lines themselves are counted
        } else if (line.compare(0, 4, "char") == 0) {
            if (!parseCharacterDefinition(line)) return false;
        } else if (line.compare(0, 13, "kerning first") == 0) {
            if (!parseKerningEntry(line)) return false;
        }
    }
    return true;
}

void BMFontConfiguration::parseInfoLine(const std::string& line) {
    // Without "padding=" the padding stays 0.
    const std::string token = tokenAt(line, "padding=");
    if (!token.empty()) {
        std::sscanf(token.c_str(), "padding=%d,%d,%d,%d", &_padding.top, &_padding.right, &_padding.bottom,
                    &_padding.left);
    }
}

bool BMFontConfiguration::parseCommonLine(const std::string& line) {
    // The page's size is 16 bits wide in the binary form; one that reads no better is not given.
    long long pageWidth = 0, pageHeight = 0;
    if (readInteger(line, "scaleW=", 0, 65535, &pageWidth) == Integer::Read) _pageWidth = static_cast<int>(pageWidth);
    if (readInteger(line, "scaleH=", 0, 65535, &pageHeight) == Integer::Read) {
        _pageHeight = static_cast<int>(pageHeight);
    }
    static constexpr char kKey[] = "lineHeight=";
    const std::string token = tokenAt(line, kKey);
    if (token.empty()) return true;
    const char* digits = token.c_str() + sizeof kKey - 1;
    char* end = nullptr;
    errno = 0;
    const long long height = std::strtoll(digits, &end, 10);
    if (end == digits) return true;  // no number: the height stays as it was
    // The binary form holds the height in 16 bits; one outside them is no font's, and the
    // labels multiply it by their line counts.
    if (errno == ERANGE || height < 0 || height > kMaxLineHeight) return false;
    _commonHeight = static_cast<int>(height);
    return true;
}

void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    const size_t open = line.find('"');
    if (open == std::string::npos) return;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return;
    _pageName = line.substr(open + 1, close - open - 1);
    _atlasName = pageImagePath(_pageName, fntFile);
}

bool BMFontConfiguration::parseCharacterDefinition(const std::string& line) {
    _BMFontDef definition;
    float x = 0, y = 0, width = 0, height = 0;
    long long id = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
    const Integer integers = together({
        readInteger(line, "id=", 0, kMaxCharID, &id),
        readInteger(line, "xoffset=", SHRT_MIN, SHRT_MAX, &xOffset),
        readInteger(line, "yoffset=", SHRT_MIN, SHRT_MAX, &yOffset),
        readInteger(line, "xadvance=", SHRT_MIN, SHRT_MAX, &xAdvance),
    });
    if (integers == Integer::Unfit) return false;
    // A char line that lacks one of its keys is skipped.
    if (integers == Integer::Absent) return true;
    if (!readToken(line, "x=", "x=%f", &x) || !readToken(line, "y=", "y=%f", &y) ||
        !readToken(line, "width=", "width=%f", &width) || !readToken(line, "height=", "height=%f", &height)) {
        return true;
    }
    definition.charID = static_cast<unsigned int>(id);
    definition.xOffset = static_cast<short>(xOffset);
    definition.yOffset = static_cast<short>(yOffset);
    definition.xAdvance = static_cast<short>(xAdvance);
    // Nor can a rectangle that is not a place on an image.
    for (float value : {x, y, width, height}) {
        if (!std::isfinite(value) || value < 0 || value > 65535) return true;
    }
    definition.rect = Rect(x, y, width, height);
    return addFontDef(definition);
}

bool BMFontConfiguration::parseKerningEntry(const std::string& line) {
    long long first = 0, second = 0, amount = 0;
    const Integer integers = together({
        readInteger(line, "first=", INT_MIN, INT_MAX, &first),
        readInteger(line, "second=", INT_MIN, INT_MAX, &second),
        readInteger(line, "amount=", INT_MIN, INT_MAX, &amount),
    });
    if (integers == Integer::Unfit) return false;
    if (integers == Integer::Absent) return true;
    return addKerningEntry(static_cast<int>(first), static_cast<int>(second), static_cast<int>(amount));
}

bool BMFontConfiguration::parseBinaryData(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    // "BMF" and the version, then blocks of: id (1 byte), data size n (u32), n bytes.
    size_t offset = 4;
    if (size < offset) return false;
    while (offset < size) {
        if (size - offset < 5) return false;  // a block header cut short
        const unsigned char blockId = bytes[offset];
        const uint32_t blockSize = readU32(bytes + offset + 1);
        offset += 5;
        if (blockSize > size - offset) return false;  // a block past the end of the file
        const unsigned char* block = bytes + offset;
        offset += blockSize;

        switch (blockId) {
            case 1:  // info
                if (blockSize >= 11) {
                    _padding.top = block[7];
                    _padding.right = block[8];
                    _padding.bottom = block[9];
                    _padding.left = block[10];
                }
                break;
            case 2:  // common: line height, base, then the page's width and height
                if (blockSize >= 2) _commonHeight = readU16(block);
                if (blockSize >= 8) {
                    _pageWidth = readU16(block + 4);
                    _pageHeight = readU16(block + 6);
                }
                break;
            case 3: {  // pages: only the first is used
                const void* terminator = std::memchr(block, 0, blockSize);
                const size_t length =
                    terminator != nullptr ? static_cast<const unsigned char*>(terminator) - block : blockSize;
                _pageName.assign(reinterpret_cast<const char*>(block), length);
                _atlasName = pageImagePath(_pageName, fntFile);
                break;
            }
            case 4:  // chars, 20 bytes each
                for (uint32_t record = 0; record < blockSize / 20; ++record) {
                    const unsigned char* p = block + record * 20;
                    _BMFontDef definition;
                    definition.charID = readU32(p);
                    if (definition.charID > kMaxCharID) return false;
                    definition.rect = Rect(readU16(p + 4), readU16(p + 6), readU16(p + 8), readU16(p + 10));
                    definition.xOffset = readS16(p + 12);
                    definition.yOffset = readS16(p + 14);
                    definition.xAdvance = readS16(p + 16);
                    if (!addFontDef(definition)) return false;
                }
                break;
            case 5:  // kerning pairs, 10 bytes each
                for (uint32_t record = 0; record < blockSize / 10; ++record) {
                    const unsigned char* p = block + record * 10;
                    if (!addKerningEntry(static_cast<int>(readU32(p)), static_cast<int>(readU32(p + 4)),
                                         readS16(p + 8))) {
                        return false;
                    }
                }
                break;
            default:
                break;
        }
    }
    return true;
}

bool BMFontConfiguration::addFontDef(const _BMFontDef& definition) {
    // A repeated id replaces the earlier definition, so a lookup always finds the last one.
    tFontDefHashElement* existing = nullptr;
    HASH_FIND(hh, _fontDefDictionary, &definition.charID, sizeof(unsigned int), existing);
    if (existing != nullptr) {
        HASH_DEL(_fontDefDictionary, existing);
        delete existing;
    } else if (HASH_COUNT(_fontDefDictionary) >= kMaxFontDefinitions) {
        return false;
    }
    auto* element = new tFontDefHashElement();
    element->key = definition.charID;
    element->fontDef = definition;
    HASH_ADD(hh, _fontDefDictionary, key, sizeof(unsigned int), element);
    _characterSet->insert(definition.charID);
    return true;
}

bool BMFontConfiguration::addKerningEntry(int first, int second, int amount) {
    const int key = kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second));
    tKerningHashElement* existing = nullptr;
    HASH_FIND_INT(_kerningDictionary, &key, existing);
    if (existing != nullptr) {
        existing->amount = amount;
        return true;
    }
    if (HASH_COUNT(_kerningDictionary) >= kMaxKerningPairs) return false;
    auto* element = new tKerningHashElement();
    element->key = key;
    element->amount = amount;
    HASH_ADD_INT(_kerningDictionary, key, element);
    return true;
}

const _BMFontDef* BMFontConfiguration::getFontDef(unsigned int charID) const {
    tFontDefHashElement* element = nullptr;
    HASH_FIND(hh, _fontDefDictionary, &charID, sizeof(unsigned int), element);
    return element != nullptr ? &element->fontDef : nullptr;
}

size_t BMFontConfiguration::getFontDefCount() const { return HASH_COUNT(_fontDefDictionary); }

void BMFontConfiguration::visitFontDefs(void (*visit)(const _BMFontDef&, void*), void* context) const {
    for (const tFontDefHashElement* element = _fontDefDictionary; element != nullptr;
         element = static_cast<const tFontDefHashElement*>(element->hh.next)) {
        visit(element->fontDef, context);
    }
}

int BMFontConfiguration::getKerningAmount(unsigned short first, unsigned short second) const {
    const int key = kerningKey(first, second);
    tKerningHashElement* element = nullptr;
    HASH_FIND_INT(_kerningDictionary, &key, element);
    return element != nullptr ? element->amount : 0;
}

size_t BMFontConfiguration::getKerningPairCount() const { return HASH_COUNT(_kerningDictionary); }

}  // namespace tovik
