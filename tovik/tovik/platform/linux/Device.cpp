#include "tovik/platform/Device.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovik/platform/linux/RegularFile.h"
#include "tovik/platform/linux/TKAccelerometerDispatcher.h"

namespace tovik {

namespace {

// The family used when the definition's font doesn't exist (fonts-dejavu-core).
constexpr const char* kSystemFontFamily = "DejaVu Sans";
// What a dimension of 0 or less stands for: no bound.
constexpr float kUnbounded = 2147483647.0f;
// The largest size FreeType draws at.
constexpr int kMaxPixelSize = 0xFFFF;
// The sizes a bitmap may have: each side fits the 16-bit signed range the callers keep it in,
// and the whole stays within what a texture can hold (256 MiB of pixels).
constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// The family a font name stands for: its last path component without the extension
// ("fonts/Marker Felt.ttf" names "Marker Felt").
std::string familyOfFontName(const std::string& fontName) {
    const size_t slash = fontName.find_last_of('/');
    std::string family = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const size_t dot = family.find_last_of('.');
    if (dot != std::string::npos && dot > 0) family.erase(dot);
    return family;
}

// Family names compare as fontconfig compares them: letter case and blanks don't count.
bool sameFamily(const char* a, const char* b) {
    for (;;) {
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        if (*a == 0 || *b == 0) return *a == *b;
        const auto lowerA = static_cast<unsigned char>(*a >= 'A' && *a <= 'Z' ? *a + ('a' - 'A') : *a);
        const auto lowerB = static_cast<unsigned char>(*b >= 'A' && *b <= 'Z' ? *b + ('a' - 'A') : *b);
        if (lowerA != lowerB) return false;
        ++a;
        ++b;
    }
}

struct FontFile {
    std::string family;  // as the font names itself
    std::string path;
    int faceIndex = 0;
};

// Asks fontconfig for the family. Fontconfig always answers with its closest match, so the
// family is only found when one of the names of the font it returns is the one asked for.
bool findFontFile(const std::string& family, FontFile* found) {
    if (family.empty() || !FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;

    FcChar8* name = nullptr;
    const char* matchedFamily = nullptr;
    for (int i = 0; matchedFamily == nullptr && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (sameFamily(reinterpret_cast<const char*>(name), family.c_str())) matchedFamily = reinterpret_cast<const char*>(name);
    }
    FcChar8* file = nullptr;
    const bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (matchedFamily != nullptr && hasFile) {
        found->family = matchedFamily;
        found->path = reinterpret_cast<const char*>(file);
        int index = 0;
        found->faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    }
    FcPatternDestroy(match);
    return matchedFamily != nullptr && hasFile;
}

// What the text layout and the drawing share across calls: the layout library's font map and
// context (which keep the fonts fontconfig found and the shaping data built from them), and the
// FreeType faces the glyphs are drawn from, one per font file. Made on first use and kept for the
// process; none of it may be used by two threads at once, so every use holds the lock.
class TextEngine {
public:
    static TextEngine& get() {
        static TextEngine* s_engine = new TextEngine();
        return *s_engine;
    }

    std::mutex& lock() { return _lock; }
    bool ready() const { return _context != nullptr && _library != nullptr; }
    PangoContext* context() const { return _context; }
    FT_Library library() const { return _library; }

    // The face of a font file, or null when FreeType can't open it or it has no outlines.
    FT_Face face(const std::string& path, int faceIndex) {
        const std::string key = path + '\n' + std::to_string(faceIndex);
        auto known = _faces.find(key);
        if (known != _faces.end()) return known->second;
        FT_Face face = nullptr;
        // FreeType opens the file itself, and would wait on a FIFO: the path is looked at first.
        if (RegularFile::check(path) != RegularFile::Outcome::Read ||
            FT_New_Face(_library, path.c_str(), faceIndex, &face) != 0) {
            face = nullptr;
        } else if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        _faces.emplace(key, face);
        return face;
    }

private:
    TextEngine() {
        if (FT_Init_FreeType(&_library) != 0) _library = nullptr;
        _fontMap = pango_ft2_font_map_new();
        if (_fontMap != nullptr) _context = pango_font_map_create_context(_fontMap);
    }

    std::mutex _lock;
    FT_Library _library = nullptr;
    PangoFontMap* _fontMap = nullptr;
    PangoContext* _context = nullptr;
    std::unordered_map<std::string, FT_Face> _faces;
};

// One font of a layout at the text's pixel size, with its hinted vertical metrics as FreeType
// gives them: the lines are spaced by these, as with the font alone.
struct SizedFont {
    FT_Face face = nullptr;
    float ascender = 0.0f;
    float lineHeight = 0.0f;
};

// A face whose size is set for the text.
SizedFont sizedFont(FT_Face face) {
    return {face, face->size->metrics.ascender / 64.0f, face->size->metrics.height / 64.0f};
}

struct LaidGlyph {
    size_t font = 0;   // into TextLayout::fonts
    FT_UInt index = 0;
    float x = 0.0f;  // pen position from the left edge of its line's drawn part
    float y = 0.0f;  // from the baseline, downward
};

struct Line {
    size_t first = 0;  // into TextLayout::glyphs
    size_t end = 0;
    float width = 0.0f;
};

// The text shaped, ordered and broken into lines by the layout library: lines end at line and
// paragraph separators, and wherever the Unicode line-breaking rules allow when the next word
// would pass the width bound (a word wider than the bound breaks between its letters). Each
// line's glyphs are in the order they are drawn, left to right, so a right-to-left paragraph
// reads from its right edge. Spaces where a line breaks take no width. The lines are one line
// height apart, the largest of the text's fonts; only those that fit the height bound are kept
// (always at least the first).
struct TextLayout {
    std::vector<SizedFont> fonts;
    std::vector<LaidGlyph> glyphs;
    std::vector<Line> lines;
    float ascender = 0.0f;
    float lineHeight = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

constexpr float kPangoUnit = 1.0f / PANGO_SCALE;

// The layout's font for a font of the layout library: the same file, opened with FreeType at
// the text's size, one for each file however many of the library's layouts the text takes. Fonts
// that can't be had that way map to SIZE_MAX (their glyphs aren't drawn).
size_t fontOfRun(TextEngine& engine, PangoFont* pangoFont, int pixelSize, TextLayout& layout,
                 std::unordered_map<PangoFont*, size_t>& known) {
    auto found = known.find(pangoFont);
    if (found != known.end()) return found->second;
    size_t slot = SIZE_MAX;
    FcPattern* pattern = PANGO_IS_FC_FONT(pangoFont) ? pango_fc_font_get_pattern(PANGO_FC_FONT(pangoFont)) : nullptr;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    if (pattern != nullptr && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        FT_Face face = engine.face(reinterpret_cast<const char*>(file), faceIndex);
        const auto same = std::find_if(layout.fonts.begin(), layout.fonts.end(),
                                       [face](const SizedFont& font) { return font.face == face; });
        if (face != nullptr && same != layout.fonts.end()) {
            slot = static_cast<size_t>(same - layout.fonts.begin());
        } else if (face != nullptr && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
            slot = layout.fonts.size();
            layout.fonts.push_back(sizedFont(face));
        }
    }
    known.emplace(pangoFont, slot);
    return slot;
}

// The file a font of the layout library is read from, or null for a font that has none.
const char* fileOfFont(PangoFont* font) {
    FcPattern* pattern = font != nullptr && PANGO_IS_FC_FONT(font) ? pango_fc_font_get_pattern(PANGO_FC_FONT(font)) : nullptr;
    FcChar8* file = nullptr;
    if (pattern == nullptr || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    return reinterpret_cast<const char*>(file);
}

// Adds the attribute, over text[start, end) (bytes), to the list, which takes it.
void addAttribute(PangoAttrList* attributes, PangoAttribute* attribute, size_t start, size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attributes, attribute);
}

// The layout library breaks a line inside an item by measuring what is left of the item, so a
// long item costs each of its lines its whole length, and a long wrapped text its square. A text
// of more than kItemLetters letters is therefore cut into items of at least that many letters,
// each ending where a line may break, or of twice as many between two letters where no line may
// break (a word that long breaks between its letters anyway; only the kerning of the two letters
// at such a cut is lost). Shorter texts, all the game's own, are left whole.
constexpr long kItemLetters = 256;

// The shaper places each mark by looking back past the marks before it for the letter it sits
// on, and skips what takes no room on the way: a letter carrying N marks costs it N squared, as
// does any long stretch of marks and invisible characters, whatever letter they follow. Such a
// stretch is cut into items of kRoomlessInARow characters, the bound of the Unicode stream-safe
// text format, which no text written in any script comes near: a mark past it is shaped apart,
// from the letter again rather than on top of the marks before it.
constexpr long kRoomlessInARow = 30;

// Whether the letter takes no room of its own: a mark, or a character the shaper passes over
// (format controls, variation selectors, the fillers of Hangul).
bool takesNoRoom(gunichar letter) {
    return g_unichar_ismark(letter) || g_unichar_iszerowidth(letter) || letter == 0x00AD || letter == 0x115F ||
           letter == 0x3164 || letter == 0xFFA0;
}

// Cuts the text into items as above. A letter spacing of 0 over each piece starts a new item and
// changes nothing else.
void cutIntoItems(const char* text, size_t bytes, bool wrapped, PangoAttrList* attributes) {
    const long letters = g_utf8_strlen(text, static_cast<gssize>(bytes));
    const bool longWrapped = wrapped && letters > kItemLetters;
    std::vector<PangoLogAttr> breaks;
    if (longWrapped) {
        breaks.resize(static_cast<size_t>(letters) + 1);
        pango_get_log_attrs(text, static_cast<int>(bytes), -1, nullptr, breaks.data(), static_cast<int>(breaks.size()));
    }
    size_t pieceStart = 0;
    long sinceCut = 0;
    long roomlessInARow = 0;
    const char* letter = text;
    for (long i = 0; i < letters; ++i, letter = g_utf8_next_char(letter), ++sinceCut) {
        const bool roomless = takesNoRoom(g_utf8_get_char(letter));
        bool cut = roomless && roomlessInARow >= kRoomlessInARow;
        roomlessInARow = roomless ? roomlessInARow + 1 : 0;
        if (longWrapped) {
            const PangoLogAttr& before = breaks[static_cast<size_t>(i)];
            if (before.is_mandatory_break) sinceCut = 0;  // a new paragraph: a new item anyway
            cut = cut || (sinceCut >= kItemLetters &&
                          (before.is_line_break || (sinceCut >= 2 * kItemLetters && before.is_cursor_position)));
        }
        if (!cut) continue;
        const auto at = static_cast<size_t>(letter - text);
        addAttribute(attributes, pango_attr_letter_spacing_new(0), pieceStart, at);
        pieceStart = at;
        sinceCut = 0;
        if (roomless) roomlessInARow = 1;
    }
    if (pieceStart > 0) addAttribute(attributes, pango_attr_letter_spacing_new(0), pieceStart, bytes);
}

// The layout library orders a paragraph's text with every direction control it holds, at a cost
// that grows with the square of their number: each run of a line is moved by a walk to the end
// of the line's list, and isolates are searched for from one another. A paragraph's first
// kDirectionControls of them are kept, far more than text written by hand holds. The others are
// left out of the text laid out, each opening control with the one that closes it, so that the
// pairs kept still match and the text after them is ordered as though the others weren't there.
constexpr int kDirectionControls = 256;

enum class DirectionControl { None, Mark, OpensEmbedding, OpensIsolate, ClosesEmbedding, ClosesIsolate };

DirectionControl directionControlOf(gunichar letter) {
    switch (letter) {
        case 0x061C:  // ARABIC LETTER MARK
        case 0x200E:  // LEFT-TO-RIGHT MARK
        case 0x200F:  // RIGHT-TO-LEFT MARK
            return DirectionControl::Mark;
        case 0x202A:  // LEFT-TO-RIGHT EMBEDDING
        case 0x202B:  // RIGHT-TO-LEFT EMBEDDING
        case 0x202D:  // LEFT-TO-RIGHT OVERRIDE
        case 0x202E:  // RIGHT-TO-LEFT OVERRIDE
            return DirectionControl::OpensEmbedding;
        case 0x202C:  // POP DIRECTIONAL FORMATTING
            return DirectionControl::ClosesEmbedding;
        case 0x2066:  // LEFT-TO-RIGHT ISOLATE
        case 0x2067:  // RIGHT-TO-LEFT ISOLATE
        case 0x2068:  // FIRST STRONG ISOLATE
            return DirectionControl::OpensIsolate;
        case 0x2069:  // POP DIRECTIONAL ISOLATE
            return DirectionControl::ClosesIsolate;
        default:
            return DirectionControl::None;
    }
}

// Whether the text (valid UTF-8) holds a direction control: only the letters whose first byte
// is one a control starts with are decoded, so that text with none (nearly all) costs a search of
// its bytes. U+061C is D8 9C in UTF-8; the others, from U+200E to U+2069, start with E2.
bool holdsADirectionControl(const char* text, size_t bytes) {
    const char* end = text + bytes;
    for (const char lead : {'\xD8', '\xE2'}) {
        for (auto* at = static_cast<const char*>(std::memchr(text, lead, bytes)); at != nullptr;
             at = static_cast<const char*>(std::memchr(at + 1, lead, static_cast<size_t>(end - at - 1)))) {
            if (directionControlOf(g_utf8_get_char(at)) != DirectionControl::None) return true;
        }
    }
    return false;
}

// Leaves the direction controls past each paragraph's first kDirectionControls out of the
// NUL-terminated text, in place. Returns the text's new length in bytes.
size_t leaveOutDirectionControlsPastTheBound(char* text, size_t bytes) {
    if (!holdsADirectionControl(text, bytes)) return bytes;
    // The embeddings and isolates open at this point of the paragraph, and whether each is kept:
    // a closing control goes with the one it closes.
    struct Opened {
        bool isolate;
        bool kept;
    };
    std::vector<Opened> opened;
    size_t openIsolates = 0;
    int counted = 0;
    // Whether one more control of the paragraph is kept (and counted).
    const auto countedIn = [&counted] {
        if (counted >= kDirectionControls) return false;
        ++counted;
        return true;
    };
    size_t kept = 0;
    for (size_t read = 0; read < bytes;) {
        const char* letter = text + read;
        const auto length = static_cast<size_t>(g_utf8_next_char(letter) - letter);
        const gunichar code = g_utf8_get_char(letter);
        bool keep = true;
        switch (directionControlOf(code)) {
            case DirectionControl::None:
                // The paragraph separators the layout library ends a paragraph at.
                if (code == '\n' || code == '\r' || code == 0x2029) {
                    counted = 0;
                    opened.clear();
                    openIsolates = 0;
                }
                break;
            case DirectionControl::Mark:
                keep = countedIn();
                break;
            case DirectionControl::OpensEmbedding:
            case DirectionControl::OpensIsolate: {
                const bool isolate = directionControlOf(code) == DirectionControl::OpensIsolate;
                keep = countedIn();
                opened.push_back({isolate, keep});
                if (isolate) ++openIsolates;
                break;
            }
            case DirectionControl::ClosesIsolate:
                // Closes the last isolate opened, and the embeddings opened inside it.
                if (openIsolates == 0) {
                    keep = countedIn();
                    break;
                }
                while (!opened.back().isolate) opened.pop_back();
                keep = opened.back().kept;
                opened.pop_back();
                --openIsolates;
                break;
            case DirectionControl::ClosesEmbedding:
                // Closes the last embedding opened, unless an isolate was opened after it.
                if (opened.empty() || opened.back().isolate) {
                    keep = countedIn();
                    break;
                }
                keep = opened.back().kept;
                opened.pop_back();
                break;
        }
        if (keep) {
            std::memmove(text + kept, letter, length);
            kept += length;
        }
        read += length;
    }
    text[kept] = '\0';
    return kept;
}

// The text's paragraphs as the layout library itemizes them: each with its own base direction
// (a paragraph with no strong letter takes the one before it), shaped in runs (items) of one
// font, script and direction.
struct Paragraph {
    size_t start = 0;   // bytes
    size_t length = 0;  // without its delimiter
    size_t delimiter = 0;
    GList* items = nullptr;
};

// The direction of the first letter of text[0, bytes) that has one, as the layout library
// finds each paragraph's (with the call it makes itself, which it no longer offers to others).
PangoDirection baseDirection(const char* text, size_t bytes) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return pango_find_base_dir(text, static_cast<gint>(bytes));
#pragma GCC diagnostic pop
}

// A paragraph with no strong letter takes the direction of the paragraph before it: `before`
// for those at the text's start.
class Paragraphs {
public:
    Paragraphs(PangoContext* context, const PangoFontDescription* description, const char* text, size_t bytes,
               PangoAttrList* attributes, PangoDirection before) {
        // As the layout does: its font as an attribute under the others.
        PangoAttrList* itemized = pango_attr_list_copy(attributes);
        if (itemized == nullptr) itemized = pango_attr_list_new();
        pango_attr_list_insert_before(itemized, pango_attr_font_desc_new(description));
        PangoDirection previous = before;
        size_t start = 0;
        for (;;) {
            int delimiterIndex = 0;
            int nextIndex = 0;
            pango_find_paragraph_boundary(text + start, static_cast<int>(bytes - start), &delimiterIndex, &nextIndex);
            PangoDirection direction = baseDirection(text + start, static_cast<size_t>(delimiterIndex));
            if (direction == PANGO_DIRECTION_NEUTRAL) {
                direction = previous;
            } else {
                previous = direction;
            }
            Paragraph paragraph;
            paragraph.start = start;
            paragraph.length = static_cast<size_t>(delimiterIndex);
            paragraph.delimiter = static_cast<size_t>(nextIndex - delimiterIndex);
            paragraph.items = pango_itemize_with_base_dir(context, direction, text, static_cast<int>(start),
                                                          delimiterIndex, itemized, nullptr);
            _paragraphs.push_back(paragraph);
            if (start + static_cast<size_t>(delimiterIndex) >= bytes) break;
            start += static_cast<size_t>(nextIndex);
        }
        _last = previous;
        pango_attr_list_unref(itemized);
    }
    ~Paragraphs() {
        for (Paragraph& paragraph : _paragraphs) g_list_free_full(paragraph.items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    }
    Paragraphs(const Paragraphs&) = delete;
    Paragraphs& operator=(const Paragraphs&) = delete;

    const std::vector<Paragraph>& all() const { return _paragraphs; }
    // The direction of the text's last paragraph.
    PangoDirection last() const { return _last; }

private:
    std::vector<Paragraph> _paragraphs;
    PangoDirection _last = PANGO_DIRECTION_NEUTRAL;
};

// Whether every font the text is itemized into can be read, each font file looked at once (a
// file that isn't a regular file is named in the log). Where one can't, its letters are given
// to the named font alone (the text's attributes say so), so that the layout library never
// opens a FIFO, which would hold the text lock for ever, or anything else in a font's place.
bool fontsAreReadable(const Paragraphs& paragraphs, PangoAttrList* attributes,
                      std::unordered_map<std::string, bool>& readable) {
    bool allReadable = true;
    for (const Paragraph& paragraph : paragraphs.all()) {
        for (GList* node = paragraph.items; node != nullptr; node = node->next) {
            const auto* item = static_cast<const PangoItem*>(node->data);
            const char* file = fileOfFont(item->analysis.font);
            if (file == nullptr) continue;
            auto known = readable.try_emplace(file, false);
            if (known.second) known.first->second = RegularFile::check(file) == RegularFile::Outcome::Read;
            if (known.first->second) continue;
            allReadable = false;
            addAttribute(attributes, pango_attr_fallback_new(FALSE), static_cast<size_t>(item->offset),
                         static_cast<size_t>(item->offset + item->length));
        }
    }
    return allReadable;
}

// The length of the line separator at text[at], or 0: the layout library ends an unwrapped line
// at a line feed, a carriage return (and the line feed after it), or a line or paragraph
// separator, and nowhere else.
size_t lineSeparatorAt(const char* text, size_t at, size_t bytes) {
    if (text[at] == '\n') return 1;
    if (text[at] == '\r') return at + 1 < bytes && text[at + 1] == '\n' ? 2 : 1;
    const bool separator = at + 2 < bytes && text[at] == '\xe2' && text[at + 1] == '\x80' &&
                           (text[at + 2] == '\xa8' || text[at + 2] == '\xa9');
    return separator ? 3 : 0;
}

// The Unicode rules let a line break where no letter ends: between a space and a combining mark
// after it, for one, which joins the space as one letter. Breaking a line there, the layout
// library finds nothing to put on the line and aborts the process. Such breaks, found as the
// layout library finds its breaks, are taken out: a line breaks between letters only.
//
// An attribute takes one out and keeps the letter whole (no line breaks between its characters
// either, where a word too long for its line is cut between letters), but for each paragraph the
// layout library counts the letters from the paragraph's start to the attribute: an attribute
// costs up to the paragraphs times the text's length. So a space that a letter after it joins
// becomes a no-break space instead, which is as wide and joins it alike. The other breaks inside
// a letter (a skin tone after a letter that is no emoji, a prefixed number sign before a Hangul
// syllable) are left for attributes, as many as keep the letters counted for them within
// kAttributeCounting, which no text written by hand comes near; past them, a word joiner, which
// takes no room and is never drawn, goes between the two sides: no line breaks there, though a
// word too long for its line may then be cut between them. What the text then holds is the text
// to lay out.
constexpr size_t kAttributeCounting = size_t(1) << 22;

std::string holdLettersTogether(const char* text, size_t bytes) {
    const long letters = g_utf8_strlen(text, static_cast<gssize>(bytes));
    std::vector<PangoLogAttr> breaks(static_cast<size_t>(letters) + 1);
    pango_default_break(text, static_cast<int>(bytes), nullptr, breaks.data(), static_cast<int>(breaks.size()));
    // The paragraphs, counted from the line separators (a line separator within a paragraph, and
    // a carriage return and line feed in a row, count once more: an upper bound is enough).
    size_t paragraphs = 1;
    for (size_t at = 0; at < bytes; ++at) paragraphs += lineSeparatorAt(text, at, bytes) != 0 ? 1 : 0;
    const size_t attributesAffordable = kAttributeCounting / (paragraphs * std::max<size_t>(bytes, 1));
    size_t insideLetters = 0;
    std::string held;
    held.reserve(bytes);
    const char* letter = text;
    for (long i = 0; i < letters; ++i) {
        const char* next = g_utf8_next_char(letter);
        const PangoLogAttr& after = breaks[static_cast<size_t>(i) + 1];
        const bool breaksInside = i + 1 < letters && after.is_line_break && !after.is_char_break && !after.is_mandatory_break;
        if (breaksInside && *letter == ' ') {
            held += "\u00a0";
        } else {
            held.append(letter, static_cast<size_t>(next - letter));
            if (breaksInside && ++insideLetters > attributesAffordable) held += "\u2060";
        }
        letter = next;
    }
    return held;
}

// Takes out, with attributes, the breaks inside letters left in the text laid out: those
// holdLettersTogether leaves, and those that the layout library's own rules for a script add.
void keepBreaksBetweenLetters(const char* text, const Paragraphs& paragraphs, PangoAttrList* attributes) {
    std::vector<PangoLogAttr> breaks;
    for (const Paragraph& paragraph : paragraphs.all()) {
        const char* start = text + paragraph.start;
        const size_t bytes = paragraph.length + paragraph.delimiter;
        const long letters = g_utf8_strlen(start, static_cast<gssize>(bytes));
        breaks.assign(static_cast<size_t>(letters) + 1, PangoLogAttr{});
        pango_default_break(start, static_cast<int>(bytes), nullptr, breaks.data(), static_cast<int>(breaks.size()));
        long offset = 0;
        for (GList* node = paragraph.items; node != nullptr; node = node->next) {
            auto* item = static_cast<PangoItem*>(node->data);
            pango_tailor_break(text + item->offset, item->length, &item->analysis, -1, breaks.data() + offset,
                               item->num_chars + 1);
            offset += item->num_chars;
        }
        const char* previous = start;
        const char* letter = g_utf8_next_char(start);
        for (long i = 1; i < letters; ++i, previous = letter, letter = g_utf8_next_char(letter)) {
            const PangoLogAttr& at = breaks[static_cast<size_t>(i)];
            if (!at.is_line_break || at.is_char_break || at.is_mandatory_break) continue;
            addAttribute(attributes, pango_attr_allow_breaks_new(FALSE), static_cast<size_t>(previous - text),
                         static_cast<size_t>(g_utf8_next_char(letter) - text));
        }
    }
}

// What every part of a text is laid out with.
struct TextSetting {
    TextEngine& engine;
    const PangoFontDescription* description;
    int pixelSize;
    float maxWidth;
    float maxHeight;
    // The named font's line height, which spaces lines of no font.
    float namedLineHeight;
    // The direction a paragraph with no strong letter takes at the text's start.
    PangoDirection direction;
    // The lines whose tabs carry them past the widest bitmap.
    std::vector<size_t> linesTooWide;
    // The font files already looked at, and whether they can be read.
    std::unordered_map<std::string, bool> readable;
};

// Lays out text[0, bytes), whole paragraphs, on a text of its own: the lines of the layout
// library, read into the layout's glyphs and lines after those it holds. A paragraph with no
// strong letter takes the direction of the paragraph before it, `direction` for the first, and
// `direction` becomes the last paragraph's. The first paragraph holds a strong letter, or none
// does: the layout library gives the paragraphs before a text's first strong letter that letter's
// direction. With `opensWithABreak`, the text starts with the line break that ends the paragraph
// before it, and the empty line of that break isn't read: the first paragraph is shaped after a
// break, as in the whole text. (At a text's very start, the shaper puts a dotted circle under a
// mark that opens it; after a break, the mark stands alone.) False when the text's fonts can't
// be read.
bool layOutParagraphs(TextSetting& setting, const char* text, size_t bytes, bool opensWithABreak,
                      PangoDirection& direction, TextLayout* layout) {
    TextEngine& engine = setting.engine;
    const PangoFontDescription* description = setting.description;
    const float maxWidth = setting.maxWidth;
    const bool wrapped = maxWidth < kUnbounded && maxWidth * PANGO_SCALE < static_cast<float>(INT_MAX);
    std::string held;
    if (wrapped) {
        held = holdLettersTogether(text, bytes);
        text = held.c_str();
        bytes = held.size();
    }
    PangoAttrList* attributes = pango_attr_list_new();
    cutIntoItems(text, bytes, wrapped, attributes);
    const PangoDirection before = direction;
    auto paragraphs = std::make_unique<Paragraphs>(engine.context(), description, text, bytes, attributes, before);
    if (!fontsAreReadable(*paragraphs, attributes, setting.readable)) {
        // Itemized again with the fonts left out: the named font is left, and must be readable.
        paragraphs = std::make_unique<Paragraphs>(engine.context(), description, text, bytes, attributes, before);
        if (!fontsAreReadable(*paragraphs, attributes, setting.readable)) {
            pango_attr_list_unref(attributes);
            return false;
        }
    }
    if (wrapped) keepBreaksBetweenLetters(text, *paragraphs, attributes);
    direction = paragraphs->last();
    paragraphs.reset();

    // A text with no strong letter reads in the direction the text before it gives it, which the
    // layout library takes from the context.
    PangoContext* context = engine.context();
    const PangoDirection contextDirection = pango_context_get_base_dir(context);
    const bool noStrongLetter = baseDirection(text, bytes) == PANGO_DIRECTION_NEUTRAL;
    if (noStrongLetter) pango_context_set_base_dir(context, before);
    PangoLayout* pango = pango_layout_new(context);
    if (pango == nullptr) {
        if (noStrongLetter) pango_context_set_base_dir(context, contextDirection);
        pango_attr_list_unref(attributes);
        return false;
    }
    pango_layout_set_auto_dir(pango, noStrongLetter ? FALSE : TRUE);
    pango_layout_set_font_description(pango, description);
    pango_layout_set_text(pango, text, static_cast<int>(bytes));
    pango_layout_set_attributes(pango, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_wrap(pango, PANGO_WRAP_WORD_CHAR);
    if (wrapped) pango_layout_set_width(pango, static_cast<int>(maxWidth * PANGO_SCALE));

    // Whether each character is white space, to find the spaces a line ends with.
    int attributeCount = 0;
    const PangoLogAttr* whiteSpace = pango_layout_get_log_attrs_readonly(pango, &attributeCount);
    const char* laidText = pango_layout_get_text(pango);

    std::unordered_map<PangoFont*, size_t> fontsByRun;
    // Characters counted so far, up to `counted`: the lines come in the text's order.
    const char* counted = laidText;
    long countedChars = 0;
    GSList* lines = pango_layout_get_lines_readonly(pango);
    // The opening break's empty line isn't read; the next line counts its characters from the
    // text's start all the same.
    if (opensWithABreak && lines != nullptr) lines = lines->next;
    for (GSList* node = lines; node != nullptr; node = node->next) {
        const auto* pangoLine = static_cast<const PangoLayoutLine*>(node->data);
        // The line's text, without the spaces it ends with.
        const char* lineStart = laidText + pangoLine->start_index;
        const char* lineEnd = lineStart + pangoLine->length;
        if (lineEnd > counted) {
            countedChars += g_utf8_strlen(counted, lineEnd - counted);
            counted = lineEnd;
        }
        long lastChar = countedChars;
        const char* drawnEnd = lineEnd;
        while (drawnEnd > lineStart && lastChar > 0 && lastChar - 1 < attributeCount && whiteSpace[lastChar - 1].is_white) {
            drawnEnd = g_utf8_find_prev_char(lineStart, drawnEnd);
            if (drawnEnd == nullptr) drawnEnd = lineStart;
            --lastChar;
        }
        const int drawnEndIndex = static_cast<int>(drawnEnd - laidText);

        Line line;
        line.first = layout->glyphs.size();
        float pen = 0.0f;
        float drawnLeft = 0.0f;
        float drawnRight = 0.0f;
        bool drawnAny = false;
        for (GSList* run = pangoLine->runs; run != nullptr; run = run->next) {
            const auto* glyphItem = static_cast<const PangoGlyphItem*>(run->data);
            const PangoGlyphString* glyphs = glyphItem->glyphs;
            const size_t font =
                fontOfRun(engine, glyphItem->item->analysis.font, setting.pixelSize, *layout, fontsByRun);
            for (int g = 0; g < glyphs->num_glyphs; ++g) {
                const PangoGlyphInfo& info = glyphs->glyphs[g];
                const float advance = info.geometry.width * kPangoUnit;
                const bool trailing = glyphItem->item->offset + glyphs->log_clusters[g] >= drawnEndIndex;
                if (!trailing) {
                    drawnLeft = drawnAny ? std::min(drawnLeft, pen) : pen;
                    drawnRight = drawnAny ? std::max(drawnRight, pen + advance) : pen + advance;
                    drawnAny = true;
                }
                // Letters no font has are drawn as the font's missing-letter glyph; empty glyphs
                // (white space, controls) aren't drawn.
                if (font != SIZE_MAX && info.glyph != PANGO_GLYPH_EMPTY) {
                    const FT_UInt index = (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 ? 0 : info.glyph;
                    layout->glyphs.push_back({font, index, pen + info.geometry.x_offset * kPangoUnit,
                                              info.geometry.y_offset * kPangoUnit});
                }
                pen += advance;
            }
        }
        line.end = layout->glyphs.size();
        line.width = drawnAny ? drawnRight - drawnLeft : 0.0f;
        for (size_t g = line.first; g < line.end; ++g) layout->glyphs[g].x -= drawnLeft;
        layout->lines.push_back(line);
    }
    g_object_unref(pango);
    if (noStrongLetter) pango_context_set_base_dir(context, contextDirection);
    return true;
}

// The spacing of the lines laid out: the tallest of their fonts, or the named one's for none.
float lineSpacing(const TextLayout& laid, float namedLineHeight) {
    float lineHeight = laid.fonts.empty() ? namedLineHeight : 0.0f;
    for (const SizedFont& font : laid.fonts) lineHeight = std::max(lineHeight, font.lineHeight);
    return lineHeight;
}

// The lines that can show at a spacing: those within the height bound, and never more than one
// past the tallest bitmap (a text that long can't be drawn).
size_t linesShowing(float lineHeight, float maxHeight) {
    if (lineHeight <= 0.0f) return SIZE_MAX;
    size_t showing = static_cast<size_t>(kMaxBitmapSide / lineHeight) + 1;
    if (maxHeight < kUnbounded) {
        showing = std::min(showing, static_cast<size_t>(std::max(1.0f, std::floor(maxHeight / lineHeight))));
    }
    return showing;
}

// Whether the lines laid out already make a text that no bitmap can hold, whatever text and
// fonts come after them. Only the first `settled` lines are sure to come out the same with the
// text after them. Unwrapped, a line that shows and is wider than the widest bitmap tells it.
// With no height bound, more text and taller fonts only add to the lines that show and to their
// height, so the settled lines tell it too: taller than the tallest bitmap, or holding more
// pixels than a bitmap may.
bool pastTheLargestBitmap(const TextSetting& setting, const TextLayout& laid, size_t settled) {
    const float lineHeight = lineSpacing(laid, setting.namedLineHeight);
    const size_t showing = linesShowing(lineHeight, setting.maxHeight);
    const bool unwrapped = setting.maxWidth >= kUnbounded;
    float width = 0.0f;
    const size_t measured = std::min(showing, unwrapped ? laid.lines.size() : settled);
    for (size_t l = 0; l < measured; ++l) width = std::max(width, laid.lines[l].width);
    if (unwrapped && width > kMaxBitmapSide) return true;
    if (setting.maxHeight < kUnbounded) return false;
    const double height = std::ceil(static_cast<double>(std::min(showing, settled)) * lineHeight);
    const double widthInPixels = std::ceil(std::min(width, setting.maxWidth));
    return height > kMaxBitmapSide || widthInPixels * height > static_cast<double>(kMaxBitmapPixels);
}

// The layout library itemizes each paragraph of its text after counting the letters from the
// text's start to the paragraph's: a text of many paragraphs would cost their number times its
// length. The paragraphs are laid out on texts of their own instead, as many in a row as
// kParagraphGroupBytes holds (and the one that passes it), so that counting costs no more than
// that many letters a paragraph. A group whose first paragraph has no strong letter takes none
// that has one (see layOutParagraphs).
constexpr size_t kParagraphGroupBytes = 256;

// A text longer than this many bytes is laid out a part at a time from its start, the part
// doubled until it holds more lines than can show: a text far beyond its box costs what the
// box shows. The lines at the end of a part may come out otherwise with the text after them
// (a break that depends on the next letters, letters joined across the cut), so a part settles
// only the lines before its last kUnsettledLines.
constexpr size_t kWholeTextBytes = 16384;
constexpr size_t kUnsettledLines = 2;

enum class PartOutcome { LaidOut, FontsUnreadable, TooLarge };

// Lays out text[0, bytes), the whole text or a part from its start, into lines: those of the
// layout library, read into the layout's glyphs and lines (all of them; the caller keeps those
// that show), the lines whose tabs carry them past the widest bitmap made wider than any. Stops
// as soon as the lines laid out make a text no bitmap can hold: with no height bound, after any
// group of paragraphs (no later text can make it smaller), else once the part is laid out.
PartOutcome layOutPart(TextSetting& setting, const char* text, size_t bytes, bool wholeText, TextLayout* layout) {
    PangoDirection direction = setting.direction;
    size_t nextTooWide = 0;
    // Lays out text[from, to), the paragraphs of one group. A group but the last is laid out with
    // the line break that closes it: the layout library lets the spaces ending a layout's last
    // paragraph hang past the box, and those of a paragraph that text follows take room on its
    // line. The empty line after that break is the next group's to lay out. A group but the first
    // is laid out after the `opening` bytes of the line break before it, whose line it leaves out:
    // its first paragraph is shaped as in the whole text (see layOutParagraphs).
    const auto layOutGroup = [&](size_t from, size_t opening, size_t to, bool lastGroup) {
        if (!layOutParagraphs(setting, text + from - opening, to - from + opening, opening > 0, direction, layout)) {
            return PartOutcome::FontsUnreadable;
        }
        if (!lastGroup && !layout->lines.empty()) {
            layout->glyphs.resize(layout->lines.back().first);
            layout->lines.pop_back();
        }
        const std::vector<size_t>& tooWide = setting.linesTooWide;
        for (; nextTooWide < tooWide.size() && tooWide[nextTooWide] < layout->lines.size(); ++nextTooWide) {
            layout->lines[tooWide[nextTooWide]].width = kUnbounded;
        }
        if (!lastGroup && setting.maxHeight < kUnbounded) return PartOutcome::LaidOut;
        const size_t lines = layout->lines.size();
        const size_t settled = lastGroup && wholeText ? lines : lines - std::min(lines, kUnsettledLines);
        return pastTheLargestBitmap(setting, *layout, settled) ? PartOutcome::TooLarge : PartOutcome::LaidOut;
    };
    size_t groupStart = 0;
    size_t groupOpening = 0;
    // The bytes of the line break that ends the paragraph before `start`.
    size_t breakBefore = 0;
    bool groupStartsWithNoStrongLetter = false;
    for (size_t start = 0;;) {
        int delimiterIndex = 0;
        int nextIndex = 0;
        pango_find_paragraph_boundary(text + start, static_cast<int>(bytes - start), &delimiterIndex, &nextIndex);
        const bool noStrongLetter =
            baseDirection(text + start, static_cast<size_t>(delimiterIndex)) == PANGO_DIRECTION_NEUTRAL;
        if (start > groupStart &&
            (start - groupStart >= kParagraphGroupBytes || (groupStartsWithNoStrongLetter && !noStrongLetter))) {
            const PartOutcome outcome = layOutGroup(groupStart, groupOpening, start, false);
            if (outcome != PartOutcome::LaidOut) return outcome;
            groupStart = start;
            groupOpening = breakBefore;
        }
        if (start == groupStart) groupStartsWithNoStrongLetter = noStrongLetter;
        if (start + static_cast<size_t>(delimiterIndex) >= bytes) break;
        breakBefore = static_cast<size_t>(nextIndex - delimiterIndex);
        start += static_cast<size_t>(nextIndex);
    }
    return layOutGroup(groupStart, groupOpening, bytes, true);
}

// A tab moves the pen to the next of the stops the font's tab width apart, which the layout
// library finds by trying each stop from the line's start: a line's tabs cost it the square of
// their number, and once the stops pass what its units hold (some two million pixels) it tries
// for ever. Each tab carries the line at least one stop further, so a line whose letters follow
// more tabs than the widest bitmap has stops can't be drawn. Unwrapped, such a line's tabs but its
// first are left out of the text laid out, and the line is counted as too wide: the text is
// refused if it shows, as any other too wide. The white space a line ends with draws nothing and
// takes no room, however far its tabs carry the pen: a line whose tabs pass the stops only with
// those in that white space is laid out without them. (Wrapped, the layout library keeps a line's
// tabs in reach.)

// The distance between two of the font's default tab stops, in the layout library's units: how
// far a lone tab reaches.
int tabStopDistance(PangoContext* context, const PangoFontDescription* description) {
    PangoLayout* layout = pango_layout_new(context);
    if (layout == nullptr) return 0;
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, "\t", 1);
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// Where the white space that text[start, end) ends with starts (the text is valid UTF-8).
size_t startOfTrailingWhiteSpace(const char* text, size_t start, size_t end) {
    while (end > start) {
        const char* previous = g_utf8_find_prev_char(text + start, text + end);
        if (previous == nullptr || !g_unichar_isspace(g_utf8_get_char(previous))) break;
        end = static_cast<size_t>(previous - text);
    }
    return end;
}

// Leaves out of the NUL-terminated, unwrapped text, in place, the tabs but the first of each line
// whose letters follow more tabs than the widest bitmap has stops, adding the number of each such
// line to `tooWide`, and the tabs of the white space that ends each other line holding more tabs
// than that. Returns the text's new length in bytes.
size_t leaveOutTabsOfLinesTooWide(PangoContext* context, const PangoFontDescription* description, char* text,
                                  size_t bytes, std::vector<size_t>* tooWide) {
    if (std::memchr(text, '\t', bytes) == nullptr) return bytes;
    const int stop = tabStopDistance(context, description);
    if (stop <= 0) return bytes;
    const auto stopsInTheWidestBitmap = static_cast<size_t>(int64_t(kMaxBitmapSide) * PANGO_SCALE / stop);
    size_t kept = 0;
    size_t start = 0;
    for (size_t line = 0;; ++line) {
        size_t end = start;
        size_t tabs = 0;
        size_t separator = 0;
        for (; end < bytes && (separator = lineSeparatorAt(text, end, bytes)) == 0; ++end) {
            tabs += text[end] == '\t' ? 1 : 0;
        }
        bool lineTooWide = false;
        size_t trailing = end;  // where the tabs left out of a line that isn't too wide start
        if (tabs > stopsInTheWidestBitmap) {
            trailing = startOfTrailingWhiteSpace(text, start, end);
            lineTooWide = static_cast<size_t>(std::count(text + start, text + trailing, '\t')) > stopsInTheWidestBitmap;
        }
        if (lineTooWide) tooWide->push_back(line);
        bool firstTab = true;
        for (size_t i = start; i < end + separator; ++i) {
            const bool tab = text[i] == '\t';
            const bool leftOut = tab && (lineTooWide ? !firstTab : i >= trailing && i < end);
            if (!leftOut) text[kept++] = text[i];
            firstTab = firstTab && !tab;
        }
        if (end >= bytes) break;
        start = end + separator;
    }
    text[kept] = '\0';
    return kept;
}

bool layOutText(TextEngine& engine, const FontFile& primary, int pixelSize, const char* text, float maxWidth,
                float maxHeight, TextLayout* layout) {
    FT_Face primaryFace = engine.face(primary.path, primary.faceIndex);
    if (primaryFace == nullptr || FT_Set_Pixel_Sizes(primaryFace, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;

    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, primary.family.c_str());
    pango_font_description_set_absolute_size(description, pixelSize * static_cast<double>(PANGO_SCALE));
    // The layout library asks for valid UTF-8: each malformed sequence becomes U+FFFD.
    gchar* valid = g_utf8_make_valid(text, -1);
    size_t bytes = leaveOutDirectionControlsPastTheBound(valid, std::strlen(valid));
    TextSetting setting{engine, description, pixelSize, maxWidth, maxHeight, sizedFont(primaryFace).lineHeight,
                        PANGO_DIRECTION_NEUTRAL, {}, {}};
    if (maxWidth >= kUnbounded) {
        bytes = leaveOutTabsOfLinesTooWide(engine.context(), description, valid, bytes, &setting.linesTooWide);
    }
    // As the layout library does for a text: the paragraphs before its first strong letter take
    // that letter's direction, and those of a text with none the context's.
    setting.direction = baseDirection(valid, bytes);
    if (setting.direction == PANGO_DIRECTION_NEUTRAL) {
        setting.direction = pango_context_get_base_dir(engine.context());
    }

    size_t part = std::min(bytes, kWholeTextBytes);
    bool laidOut = false;
    for (;;) {
        // Cut between two characters.
        while (part < bytes && (static_cast<unsigned char>(valid[part]) & 0xC0) == 0x80) ++part;
        TextLayout attempt;
        if (layOutPart(setting, valid, part, part == bytes, &attempt) != PartOutcome::LaidOut) break;
        // Spaced as below: by the tallest of the part's fonts.
        const size_t showing = linesShowing(lineSpacing(attempt, setting.namedLineHeight), maxHeight);
        if (part == bytes || attempt.lines.size() >= showing + kUnsettledLines) {
            if (part < bytes) attempt.lines.resize(std::min(attempt.lines.size(), showing));
            *layout = std::move(attempt);
            laidOut = true;
            break;
        }
        part = std::min(bytes, part * 2);
    }
    g_free(valid);
    pango_font_description_free(description);
    if (!laidOut) return false;

    // Lines are spaced by the tallest of the text's fonts: the named one for an empty text.
    if (layout->fonts.empty()) layout->fonts.push_back(sizedFont(primaryFace));
    for (const SizedFont& font : layout->fonts) {
        layout->ascender = std::max(layout->ascender, font.ascender);
        layout->lineHeight = std::max(layout->lineHeight, font.lineHeight);
    }
    if (layout->lines.empty()) layout->lines.push_back(Line{});

    size_t keptLines = layout->lines.size();
    if (maxHeight < kUnbounded && layout->lineHeight > 0.0f) {
        const auto fitting = static_cast<size_t>(std::max(1.0f, std::floor(maxHeight / layout->lineHeight)));
        keptLines = std::min(keptLines, fitting);
    }
    layout->lines.resize(keptLines);
    for (const Line& line : layout->lines) layout->width = std::max(layout->width, line.width);
    layout->width = std::min(layout->width, maxWidth);
    layout->height = std::min(keptLines * layout->lineHeight, maxHeight);
    return true;
}

// Source-over drawing of one colour at the coverage FreeType reports, into premultiplied RGBA.
struct PaintTarget {
    unsigned char* pixels;
    int width;
    int height;
    Color3B color;
};

void paintSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* target = static_cast<const PaintTarget*>(user);
    // The rasteriser counts rows upward from the bottom; the bitmap's rows run downward.
    const int row = target->height - 1 - y;
    if (row < 0 || row >= target->height) return;
    unsigned char* rowPixels = target->pixels + static_cast<size_t>(row) * target->width * 4;
    for (int s = 0; s < count; ++s) {
        const unsigned coverage = spans[s].coverage;
        if (coverage == 0) continue;
        const unsigned keep = 255 - coverage;
        const int first = std::max(0, static_cast<int>(spans[s].x));
        const int end = std::min(target->width, static_cast<int>(spans[s].x) + static_cast<int>(spans[s].len));
        for (int x = first; x < end; ++x) {
            unsigned char* p = rowPixels + static_cast<size_t>(x) * 4;
            p[0] = static_cast<unsigned char>((target->color.r * coverage + p[0] * keep + 127) / 255);
            p[1] = static_cast<unsigned char>((target->color.g * coverage + p[1] * keep + 127) / 255);
            p[2] = static_cast<unsigned char>((target->color.b * coverage + p[2] * keep + 127) / 255);
            p[3] = static_cast<unsigned char>((255 * coverage + p[3] * keep + 127) / 255);
        }
    }
}

// Fills an outline whose coordinates are already in the rasteriser's space (y up from the
// bitmap's bottom edge), clipped to the bitmap. The clip is the part of the bitmap the outline's
// box covers: the rasteriser sweeps the whole clip for every outline, and a bitmap of many lines
// would cost each glyph its whole height.
void paintOutline(FT_Library library, FT_Outline* outline, PaintTarget& target) {
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = paintSpans;
    params.user = &target;
    const auto floorPixel = [](FT_Pos position) { return static_cast<FT_Pos>(std::floor(position / 64.0)); };
    const auto ceilPixel = [](FT_Pos position) { return static_cast<FT_Pos>(std::ceil(position / 64.0)); };
    params.clip_box.xMin = std::max<FT_Pos>(0, floorPixel(box.xMin));
    params.clip_box.yMin = std::max<FT_Pos>(0, floorPixel(box.yMin));
    params.clip_box.xMax = std::min<FT_Pos>(target.width, ceilPixel(box.xMax));
    params.clip_box.yMax = std::min<FT_Pos>(target.height, ceilPixel(box.yMax));
    if (params.clip_box.xMin >= params.clip_box.xMax || params.clip_box.yMin >= params.clip_box.yMax) return;
    FT_Outline_Render(library, outline, &params);
}

enum class HorizontalAlign { Left, Center, Right };

// Draws every kept line of the layout into the area whose top-left corner is at (left, top)
// pixels, each line placed by the alignment within areaWidth. With a stroker, draws the glyphs'
// stroked outlines instead of the glyphs.
void drawLayout(FT_Library library, const TextLayout& layout, float left, float top, float areaWidth,
                HorizontalAlign align, FT_Stroker stroker, PaintTarget& target) {
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        const Line& line = layout.lines[l];
        float lineLeft = left;
        if (align == HorizontalAlign::Right) lineLeft += areaWidth - line.width;
        if (align == HorizontalAlign::Center) lineLeft += (areaWidth - line.width) * 0.5f;
        const float baseline = top + layout.ascender + l * layout.lineHeight;
        for (size_t g = line.first; g < line.end; ++g) {
            const LaidGlyph& laid = layout.glyphs[g];
            FT_Face face = layout.fonts[laid.font].face;
            // Hinted as it is drawn. Each font keeps its size in its face (set for this text).
            if (FT_Load_Glyph(face, laid.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                continue;
            }
            const auto originX = static_cast<FT_Pos>(std::lround((lineLeft + laid.x) * 64.0f));
            const auto originY = static_cast<FT_Pos>(std::lround((target.height - (baseline + laid.y)) * 64.0f));
            if (stroker == nullptr) {
                FT_Outline* outline = &face->glyph->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(library, outline, target);
                continue;
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
            if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(library, outline, target);
            }
            FT_Done_Glyph(glyph);
        }
    }
}

// A definition's dimension as a whole number of pixels: 0 for anything not positive.
double wholeDimension(float value) { return value > 0.0f ? std::floor(static_cast<double>(value)) : 0.0; }

}  // namespace

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    Data result;
    if (text == nullptr) return result;

    // The named family when it exists, else the system font; both at the definition's size.
    // Letters the font lacks are drawn with the system's fonts that have them.
    if (textDefinition.fontSize <= 0 || textDefinition.fontSize > kMaxPixelSize) return result;
    FontFile fontFile;
    if (!findFontFile(familyOfFontName(textDefinition.fontName), &fontFile) &&
        !findFontFile(kSystemFontFamily, &fontFile)) {
        return result;
    }
    TextEngine& engine = TextEngine::get();
    std::lock_guard<std::mutex> hold(engine.lock());
    if (!engine.ready()) return result;

    const double definitionWidth = wholeDimension(textDefinition.dimensions.width);
    const double definitionHeight = wholeDimension(textDefinition.dimensions.height);
    // A box wider or taller than the widest bitmap can't be drawn whatever it holds, and one
    // wider than the layout library's units hold would leave its lines unbounded.
    if (definitionWidth > kMaxBitmapSide || definitionHeight > kMaxBitmapSide) return result;
    const float maxWidth = definitionWidth > 0 ? static_cast<float>(definitionWidth) : kUnbounded;
    const float maxHeight = definitionHeight > 0 ? static_cast<float>(definitionHeight) : kUnbounded;
    TextLayout layout;
    if (!layOutText(engine, fontFile, textDefinition.fontSize, text, maxWidth, maxHeight, &layout)) return result;
    const double measuredWidth = std::ceil(layout.width);
    const double measuredHeight = std::ceil(layout.height);

    const unsigned verticalAlign = (static_cast<unsigned>(align) >> 4) & 0x0F;
    const unsigned horizontalCode = static_cast<unsigned>(align) & 0x0F;
    double offsetY = 0;
    if (definitionHeight > measuredHeight) {
        if (verticalAlign == 1) {
            offsetY = 0;
        } else if (verticalAlign == 3) {
            offsetY = std::floor((definitionHeight - measuredHeight) * 0.5);
        } else {
            offsetY = definitionHeight - measuredHeight;
        }
    }

    double bitmapWidth = definitionWidth > measuredWidth ? definitionWidth : measuredWidth;
    double bitmapHeight = definitionHeight > measuredHeight ? definitionHeight : measuredHeight;
    const float strokeSize =
        textDefinition.stroke.enabled && std::isfinite(textDefinition.stroke.size) ? std::max(0.0f, textDefinition.stroke.size) : 0.0f;
    const double margin = textDefinition.stroke.enabled ? std::ceil(static_cast<double>(strokeSize)) : 0.0;
    const double areaWidth = bitmapWidth;
    bitmapWidth += 2 * margin;
    bitmapHeight += 2 * margin;

    if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > kMaxBitmapSide || bitmapHeight > kMaxBitmapSide ||
        bitmapWidth * bitmapHeight > static_cast<double>(kMaxBitmapPixels)) {
        return result;
    }
    const int pixelsWide = static_cast<int>(bitmapWidth);
    const int pixelsHigh = static_cast<int>(bitmapHeight);
    const size_t byteCount = static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (pixels == nullptr) return result;

    // The text area sits margin pixels in from the top-left corner, so that the stroke, which
    // reaches past the glyphs' edges, stays inside the bitmap on every side.
    HorizontalAlign horizontal = HorizontalAlign::Left;
    if (horizontalCode == 2) horizontal = HorizontalAlign::Right;
    if (horizontalCode == 3) horizontal = HorizontalAlign::Center;
    const auto left = static_cast<float>(margin);
    const auto top = static_cast<float>(margin + offsetY);

    // The stroke is drawn first and the fill over it, so the stroke shows only outside the
    // glyphs. A stroke line stroke size wide is centred on the outline.
    if (strokeSize > 0.0f) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(engine.library(), &stroker) == 0) {
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeSize * 0.5f * 64.0f)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            PaintTarget strokeTarget{pixels, pixelsWide, pixelsHigh, textDefinition.stroke.color};
            drawLayout(engine.library(), layout, left, top, static_cast<float>(areaWidth), horizontal, stroker, strokeTarget);
            FT_Stroker_Done(stroker);
        }
    }
    PaintTarget fillTarget{pixels, pixelsWide, pixelsHigh, textDefinition.fontFillColor};
    drawLayout(engine.library(), layout, left, top, static_cast<float>(areaWidth), horizontal, nullptr, fillTarget);

    width = pixelsWide;
    height = pixelsHigh;
    result.fastSet(pixels, static_cast<ssize_t>(byteCount));
    hasPremultipliedAlpha = true;
    return result;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    TKAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(double interval) {
    TKAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

}  // namespace tovik
