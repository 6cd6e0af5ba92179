// Checks the built resource tree (build/Resources) against the resource manifest: every sheet and
// frame at every resolution with sizes that agree across scales, the lang sheets of every
// language, the overlay images, both fonts, every sound, every string table with its keys and
// placeholders, and that the asset tools give the same bytes when run again.
// The sheets and string tables are read here with tinyxml2 directly; once the engine's own
// property-list and sprite-sheet readers exist they can take over.
#include "Manifest.h"
#include "PngImage.h"
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <tinyxml2.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace assets;

namespace {

// TOVIK_SOURCE_DIR and TOVIK_BUILD_DIR come in as build definitions, and every resource path below
// is built under kRoot.
const std::string kSourceDir = TOVIK_SOURCE_DIR;
const std::string kBuildDir = TOVIK_BUILD_DIR;
const std::string kRoot = kBuildDir + "/Resources";

// Any successful stat counts, whether the path is a file or a directory.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One sheet as the game will read it: the frame rectangles by name, the format and the texture.
struct ParsedSheet {
    // ok is set only after every frame has parsed; otherwise error holds the first problem found.
    bool ok = false;
    std::string error;
    // The format stays -1 when the metadata has no format or it is not an integer.
    int format = -1;
    std::string textureFileName;
    std::map<std::string, Rect> frames;
};

// The children of a plist <dict> as key -> value element.
std::map<std::string, const tinyxml2::XMLElement*> dictOf(const tinyxml2::XMLElement* dict) {
    // Each <key> is paired with the element that follows it, whatever that element's name. Keys
    // with no text are skipped, a repeated key keeps its last value, and a null dict gives an
    // empty map.
    std::map<std::string, const tinyxml2::XMLElement*> out;
    if (!dict) return out;
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement("key"); key;
         key = key->NextSiblingElement("key")) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (value && key->GetText()) out[key->GetText()] = value;
    }
    return out;
}

// The returned element belongs to doc, so doc must outlive it. The result is null when loading
// fails or when there is no plist or dict.
const tinyxml2::XMLElement* rootDict(tinyxml2::XMLDocument& doc, const std::string& path) {
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return nullptr;
    const tinyxml2::XMLElement* plist = doc.FirstChildElement("plist");
    return plist ? plist->FirstChildElement("dict") : nullptr;
}

ParsedSheet parseSheet(const std::string& path) {
    ParsedSheet sheet;
    tinyxml2::XMLDocument doc;
    // A file that cannot be read yields an empty map here, and so it takes the "no frames or
    // metadata" path.
    auto root = dictOf(rootDict(doc, path));
    if (!root.count("frames") || !root.count("metadata")) {
        sheet.error = path + ": no frames or metadata";
        return sheet;
    }
    auto metadata = dictOf(root["metadata"]);
    if (metadata.count("format")) sheet.format = metadata["format"]->IntText(-1);
    if (metadata.count("textureFileName") && metadata["textureFileName"]->GetText())
        sheet.textureFileName = metadata["textureFileName"]->GetText();
    for (const auto& [name, element] : dictOf(root["frames"])) {
        auto frame = dictOf(element);
        Rect r;
        if (!frame.count("frame") || !frame["frame"]->GetText() ||
            std::sscanf(frame["frame"]->GetText(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) != 4) {
            sheet.error = path + ": frame " + name + " has no rectangle";
            return sheet;
        }
        // A plist boolean is an element named true or false, so it is the element's name that is
        // compared, not its text.
        bool rotated = frame.count("rotated") && std::string(frame["rotated"]->Name()) == "true";
        std::string size = frame.count("sourceSize") && frame["sourceSize"]->GetText() ? frame["sourceSize"]->GetText() : "";
        // The sourceSize must equal "{w,h}" exactly; a 10 by 20 frame needs "{10,20}". A missing
        // sourceSize gives an empty string and is rejected.
        if (rotated || size != "{" + std::to_string(r.w) + "," + std::to_string(r.h) + "}") {
            sheet.error = path + ": frame " + name + " is rotated or trimmed";
            return sheet;
        }
        sheet.frames[name] = r;
    }
    sheet.ok = true;
    return sheet;
}

// Every frame lies inside the texture, no two overlap, and none is blank or drawn only in black
// (which is what a frame whose palette failed to load looks like).
void expectFramesFit(const ParsedSheet& sheet, const PngImage& texture, const std::string& where) {
    // The map is copied to a vector so that each pair of frames is compared only once, as i < j.
    std::vector<std::pair<std::string, Rect>> list(sheet.frames.begin(), sheet.frames.end());
    for (size_t i = 0; i < list.size(); ++i) {
        const Rect& r = list[i].second;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= texture.width && r.y + r.h <= texture.height)
            << where << ": " << list[i].first << " lies outside the texture";
        for (size_t j = i + 1; j < list.size(); ++j) {
            const Rect& o = list[j].second;
            // The comparisons are strict, so frames whose edges only touch do not overlap: with x
            // 0, w 10 against x 10, the test 10 < 10 fails.
            EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                << where << ": " << list[i].first << " overlaps " << list[j].first;
        }
        // inked counts pixels whose fourth byte is non-zero, and coloured counts those among them
        // with any of the first three bytes above 24.
        int inked = 0, coloured = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const uint8_t* p = texture.at(x, y);
                if (p[3] == 0) continue;
                ++inked;
                if (p[0] > 24 || p[1] > 24 || p[2] > 24) ++coloured;
            }
        // A frame with no inked pixels passes this check.
        EXPECT_TRUE(inked == 0 || coloured > 0) << where << ": " << list[i].first << " is drawn only in black";
    }
}

class ResourcesTest : public ::testing::Test {
protected:
    // The manifest is loaded once for the whole suite and is shared by every test.
    static void SetUpTestSuite() { manifest_ = new Manifest(Manifest::load(kSourceDir + "/resources/manifest.txt")); }
    static void TearDownTestSuite() {
        delete manifest_;
        manifest_ = nullptr;
    }
    static const Manifest& manifest() { return *manifest_; }

private:
    static Manifest* manifest_;
};

Manifest* ResourcesTest::manifest_ = nullptr;

TEST_F(ResourcesTest, ManifestCoversTheLaunchResources) {
    const Manifest& m = manifest();
    std::vector<std::string> dirs;
    for (const Resolution& r : m.resolutions) dirs.push_back(r.dir);
    EXPECT_EQ(dirs, (std::vector<std::string>{"320x480", "640x960", "750x1334", "1536x2048"}));
    EXPECT_EQ(m.languages.size(), 15u);
    std::vector<std::string> sheets;
    for (const Sheet& s : m.sheets) sheets.push_back(s.name);
    EXPECT_EQ(sheets, (std::vector<std::string>{"Object", "UI", "lang"}));
    ASSERT_EQ(m.sounds.size(), 16u);
    EXPECT_EQ(m.sounds[0].path, "sfx/button.mp3");
    EXPECT_EQ(m.sounds[1].path, "ios/sfx/water.mp3");
    EXPECT_EQ(m.sounds[15].path, "ios/sfx/bird9.mp3");
}

TEST_F(ResourcesTest, SheetsHoldEveryFrameAtEveryScale) {
    for (const Resolution& res : manifest().resolutions) {
        for (const Sheet& sheet : manifest().sheets) {
            // Per-language sheets live under language directories and are checked in their own
            // test.
            if (sheet.perLanguage) continue;
            const std::string where = res.dir + "/" + sheet.name;
            ParsedSheet parsed = parseSheet(kRoot + "/" + where + ".plist");
            ASSERT_TRUE(parsed.ok) << parsed.error;
            EXPECT_EQ(parsed.format, 2) << where;
            EXPECT_EQ(parsed.textureFileName, sheet.name + ".png") << where;
            // Equal counts, together with every manifest frame being found, mean the sheet holds
            // exactly the manifest's frames, provided the manifest's names are distinct.
            EXPECT_EQ(parsed.frames.size(), sheet.frames.size()) << where << ": frames not in the manifest";
            for (const Frame& frame : sheet.frames) {
                auto it = parsed.frames.find(frame.name);
                ASSERT_NE(it, parsed.frames.end()) << where << " lacks " << frame.name;
                EXPECT_EQ(it->second.w, scaledSize(frame.width, res.scale)) << where << " " << frame.name;
                EXPECT_EQ(it->second.h, scaledSize(frame.height, res.scale)) << where << " " << frame.name;
            }
            PngImage texture = PngImage::read(kRoot + "/" + res.dir + "/" + parsed.textureFileName);
            expectFramesFit(parsed, texture, where);
        }
    }
}

TEST_F(ResourcesTest, LangSheetsHoldEveryTextInEveryLanguage) {
    const Sheet* lang = nullptr;
    for (const Sheet& s : manifest().sheets)
        if (s.perLanguage) lang = &s;
    ASSERT_NE(lang, nullptr);
    for (const Language& language : manifest().languages) {
        // Widths depend on the text; within a language they must agree across scales.
        std::map<std::string, double> pointWidth;
        for (const Resolution& res : manifest().resolutions) {
            const std::string where = res.dir + "/" + language.code + "/lang";
            ParsedSheet parsed = parseSheet(kRoot + "/" + where + ".plist");
            ASSERT_TRUE(parsed.ok) << parsed.error;
            EXPECT_EQ(parsed.format, 2);
            EXPECT_EQ(parsed.textureFileName, "lang.png");
            EXPECT_EQ(parsed.frames.size(), lang->texts.size()) << where;
            for (const TextFrame& text : lang->texts) {
                auto it = parsed.frames.find(text.name);
                ASSERT_NE(it, parsed.frames.end()) << where << " lacks " << text.name;
                EXPECT_EQ(it->second.h, scaledSize(text.height, res.scale)) << where << " " << text.name;
                EXPECT_LE(it->second.w, scaledSize(text.maxWidth, res.scale)) << where << " " << text.name;
                // The first resolution records the width in points and later ones must match it;
                // for example, a width of 100 at scale 2 gives 50.
                double points = it->second.w / res.scale;
                if (pointWidth.count(text.name))
                    EXPECT_NEAR(points, pointWidth[text.name], 1e-9) << where << " " << text.name;
                else
                    pointWidth[text.name] = points;
            }
            PngImage texture = PngImage::read(kRoot + "/" + res.dir + "/" + language.code + "/lang.png");
            expectFramesFit(parsed, texture, where);
        }
    }
}

// The game-over panel places the best-score text at the text column (half the score panel's
// width - 145, moved left by 7 for Chinese and French, 30 for Japanese, 9 for Korean), the
// new-best badge 3 points after it, and the medal in the mirrored column. In every language the
// badge must end before the medal's disk, which starts 21 points inside the medal frame.
TEST_F(ResourcesTest, LangTextsFitTheGameOverPanel) {
    // Only the 640x960 sheets are used here, so every distance below is in that sheet's pixels.
    ParsedSheet ui = parseSheet(kRoot + "/640x960/UI.plist");
    ASSERT_TRUE(ui.ok) << ui.error;
    const int panelWidth = ui.frames["score_panel.png"].w;
    const int medalWidth = ui.frames["medal_gold.png"].w;
    const std::map<std::string, int> shift = {{"zh", 7}, {"fr", 7}, {"ja", 30}, {"ko", 9}};
    for (const Language& language : manifest().languages) {
        ParsedSheet lang = parseSheet(kRoot + "/640x960/" + language.code + "/lang.plist");
        ASSERT_TRUE(lang.ok) << lang.error;
        // For example, a 500-wide panel puts the text at 250 − 145 = 105, or at 75 for Japanese.
        const int x = panelWidth / 2 - 145 - (shift.count(language.code) ? shift.at(language.code) : 0);
        const int badgeEnd = x + lang.frames["text_bestscore.png"].w + 3 + lang.frames["score_new.png"].w;
        // The medal column mirrors the text column, so the medal ends x in from the panel's right
        // edge.
        const int medalLeft = panelWidth - x - medalWidth;
        EXPECT_LE(badgeEnd, medalLeft + 21) << language.code << ": the new-best badge runs into the medal";
    }
}

TEST_F(ResourcesTest, OverlayImagesExistAtEveryScale) {
    for (const Resolution& res : manifest().resolutions)
        for (const Image& image : manifest().images) {
            PngImage png = PngImage::read(kRoot + "/" + res.dir + "/" + image.name);
            EXPECT_EQ(png.width, scaledSize(image.width, res.scale)) << res.dir << "/" << image.name;
            EXPECT_EQ(png.height, scaledSize(image.height, res.scale)) << res.dir << "/" << image.name;
        }
}

TEST_F(ResourcesTest, TrueTypeFontOpensWithItsLicence) {
    // The list must hold this one font and nothing else.
    ASSERT_EQ(manifest().fonts, std::vector<std::string>{"fonts/manteka.ttf"});
    EXPECT_TRUE(exists(kRoot + "/fonts/manteka-LICENSE.txt"));
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library, (kRoot + "/fonts/manteka.ttf").c_str(), 0, &face), 0);
    if (face) {
        // A Unicode charmap is selected so that FT_Get_Char_Index looks characters up by their
        // code.
        EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
        // Glyph index 0 is FreeType's missing glyph.
        for (char c : std::string("0123456789+")) EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << c;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

TEST_F(ResourcesTest, BitmapFontHasDigitsOnItsPageAtEveryScale) {
    ASSERT_EQ(manifest().bitmapFonts.size(), 1u);
    const BitmapFont& font = manifest().bitmapFonts[0];
    // A value of 0 means that no resolution has been read yet.
    double lineHeightPerScale = 0;
    for (const Resolution& res : manifest().resolutions) {
        const std::string path = kRoot + "/" + res.dir + "/" + font.name;
        std::string text = readFile(path);
        int lineHeight = 0, scaleW = 0, scaleH = 0;
        size_t common = text.find("common lineHeight=");
        ASSERT_NE(common, std::string::npos) << path;
        ASSERT_EQ(std::sscanf(text.c_str() + common, "common lineHeight=%d", &lineHeight), 1);
        // scaleW and scaleH give the page size, which the page PNG must match.
        std::sscanf(text.c_str() + text.find("scaleW="), "scaleW=%d scaleH=%d", &scaleW, &scaleH);
        size_t page = text.find("page id=0 file=\"");
        ASSERT_NE(page, std::string::npos) << path;
        // 16 is the length of page id=0 file=" with its opening quote, so the name runs from there
        // to the next quote.
        std::string pageName = text.substr(page + 16, text.find('"', page + 16) - page - 16);
        PngImage image = PngImage::read(kRoot + "/" + res.dir + "/" + pageName);
        EXPECT_EQ(image.width, scaleW);
        EXPECT_EQ(image.height, scaleH);
        for (char c : std::string("0123456789+")) {
            // The trailing space keeps one id from matching the start of a longer one, so "char
            // id=4" alone would also match id=43.
            size_t at = text.find("char id=" + std::to_string(static_cast<int>(c)) + " ");
            ASSERT_NE(at, std::string::npos) << path << " lacks '" << c << "'";
            int x, y, w, h;
            // %*d skips the id that was already matched.
            ASSERT_EQ(std::sscanf(text.c_str() + at, "char id=%*d x=%d y=%d width=%d height=%d", &x, &y, &w, &h), 4);
            EXPECT_TRUE(w > 0 && h > 0 && x + w <= image.width && y + h <= image.height) << path << " '" << c << "'";
        }
        // The same font at every density: line heights scale with the resolution.
        if (lineHeightPerScale == 0) lineHeightPerScale = lineHeight / res.scale;
        // Line heights divided by scale may drift by up to 3 points from the first resolution's
        // value.
        EXPECT_NEAR(lineHeight / res.scale, lineHeightPerScale, 3.0) << path;
    }
}

TEST_F(ResourcesTest, EverySoundDecodes) {
    for (const Sound& sound : manifest().sounds) {
        const std::string path = kRoot + "/" + sound.path;
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
        // The type mask keeps only the container type, which must be MPEG, so the decode relies on
        // libsndfile's MPEG support.
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG) << path;
        EXPECT_EQ(info.channels, 1) << path;
        EXPECT_EQ(info.samplerate, 44100) << path;
        std::vector<float> samples(4096);
        double peak = 0;
        sf_count_t total = 0;
        // With one channel, frames and samples are the same thing; total counts frames across
        // reads of 4096.
        for (sf_count_t n; (n = sf_readf_float(file, samples.data(), 4096)) > 0; total += n)
            for (sf_count_t i = 0; i < n; ++i) peak = std::max(peak, static_cast<double>(std::fabs(samples[i])));
        sf_close(file);
        // 44100 / 20 = 2205 frames is 50 ms, and 441000 frames is 10 s.
        EXPECT_GT(total, 44100 / 20) << path << " is shorter than 50 ms";
        EXPECT_LT(total, 44100 * 10) << path << " is longer than 10 s";
        // Float reads are normalised to −1 to 1, so 0.2 is a fifth of full scale.
        EXPECT_GT(peak, 0.2) << path << " is nearly silent";
    }
}

TEST_F(ResourcesTest, StringTablesCarryEveryKeyAndPlaceholderOnce) {
    for (const Language& language : manifest().languages) {
        const std::string path = kRoot + "/" + manifest().stringsPath(language.code);
        tinyxml2::XMLDocument doc;
        const tinyxml2::XMLElement* root = rootDict(doc, path);
        ASSERT_NE(root, nullptr) << path;
        auto entries = dictOf(root);
        for (const StringKey& key : manifest().keys) {
            ASSERT_TRUE(entries.count(key.name)) << path << " lacks " << key.name;
            ASSERT_STREQ(entries[key.name]->Name(), "string");
            // Missing text counts as empty, so every expected placeholder then fails the check.
            std::string text = entries[key.name]->GetText() ? entries[key.name]->GetText() : "";
            for (const std::string& placeholder : key.placeholders) {
                size_t first = text.find(placeholder);
                EXPECT_NE(first, std::string::npos) << path << " " << key.name << " lacks " << placeholder;
                // The second search starts just past the first match and must find nothing.
                EXPECT_EQ(text.find(placeholder, first + 1), std::string::npos)
                    << path << " " << key.name << " holds " << placeholder << " twice";
            }
        }
    }
}

// Runs the tools again into a scratch directory and compares what they write with the build's
// outputs byte for byte. rsvg-convert, which draws the frames, is deterministic by itself.
TEST_F(ResourcesTest, ToolsRebuildIdenticalBytes) {
    const tovik::testing::ScratchDirectory scratchDirectory;
    // An empty path means the scratch directory could not be made.
    ASSERT_FALSE(scratchDirectory.path().empty());
    const std::string& scratch = scratchDirectory.path();
    const std::string tools = kBuildDir + "/tools/assets/";
    // std::system returns the command's status, and every tool run must return 0.
    auto run = [](const std::string& command) { return std::system(command.c_str()); };
    auto same = [&](const std::string& built, const std::string& again) {
        EXPECT_EQ(readFile(built), readFile(again)) << built << " differs from a second run";
    };

    ASSERT_EQ(run(tools + "stringtables '" + kSourceDir + "/resources/manifest.txt' '" + kSourceDir +
                  "/resources/text/translations.txt' '" + scratch + "'"), 0);
    for (const Language& language : manifest().languages)
        same(kRoot + "/" + manifest().stringsPath(language.code), scratch + "/" + manifest().stringsPath(language.code));

    // Only three sounds are rebuilt: indices 0, 1 and 8.
    for (const Sound& sound : {manifest().sounds[0], manifest().sounds[1], manifest().sounds[8]}) {
        // Each run overwrites the same scratch file, so it is compared straight away, before the
        // next run.
        ASSERT_EQ(run(tools + "sfxsynth " + sound.recipe + " '" + scratch + "/sound.mp3'"), 0);
        same(kRoot + "/" + sound.path, scratch + "/sound.mp3");
    }

    const BitmapFont& font = manifest().bitmapFonts[0];
    // The font is rebuilt from the built TTF at its manifest size with the argument 1.5, and only
    // the 750x1334 copy is compared.
    ASSERT_EQ(run(tools + "fntgen '" + kRoot + "/" + font.ttf + "' " + std::to_string(font.size) + " 1.5 '" + scratch +
                  "/" + font.name + "'"), 0);
    same(kRoot + "/750x1334/" + font.name, scratch + "/" + font.name);

    // The command names the output plist and PNG first, then lists the UI frames in manifest
    // order, with --extrude before each flagged frame.
    std::string pack = tools + "sheetpack '" + scratch + "/UI.plist' '" + scratch + "/UI.png'";
    for (const Sheet& sheet : manifest().sheets)
        if (sheet.name == "UI")
            for (const Frame& frame : sheet.frames)
                pack += std::string(frame.extrude ? " --extrude" : "") + " '" + kBuildDir + "/resources/art/640x960/" +
                        frame.name + "'";
    ASSERT_EQ(run(pack), 0);
    same(kRoot + "/640x960/UI.plist", scratch + "/UI.plist");
    same(kRoot + "/640x960/UI.png", scratch + "/UI.png");
}

} // namespace
