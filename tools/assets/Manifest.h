// The asset tools: small host programs that build the game's resources from their sources
// (tools/assets/*.cpp, one program each), plus this shared reader of the resource manifest
// (resources/manifest.txt), the translations table and PNG files. The build runs the programs;
// tests/resources reads the same manifest to check what they made.
#pragma once

#include <string>
#include <vector>

namespace assets {

struct Resolution {
    std::string dir;  // "640x960"
    double scale = 1; // pixels per point
};

struct Language {
    std::string code;   // "en"
    std::string family; // font family its texts are drawn with
    bool bold = false;
};

struct Frame {
    std::string name; // "1sky.png"
    int width = 0;    // points
    int height = 0;
    bool extrude = false;
};

struct TextFrame {
    std::string name;
    int height = 0;   // points
    int maxWidth = 0; // points
    int fontSize = 0; // points
    std::string style;
};

struct Sheet {
    std::string name; // "UI": UI.plist + UI.png
    bool perLanguage = false;
    std::vector<Frame> frames;
    std::vector<TextFrame> texts;
};

struct Image {
    std::string name;
    int width = 0;
    int height = 0;
};

struct BitmapFont {
    std::string name; // "manteka.fnt"
    std::string ttf;  // resource path of the TrueType font it is rasterised from
    int size = 0;     // points
};

struct Sound {
    std::string path; // "sfx/button.mp3"
    std::string recipe;
};

struct StringKey {
    std::string name;
    std::vector<std::string> placeholders;
};

struct Manifest {
    std::vector<Resolution> resolutions;
    std::vector<Language> languages;
    std::vector<Sheet> sheets;
    std::vector<Image> images;
    std::vector<std::string> fonts;
    std::vector<BitmapFont> bitmapFonts;
    std::vector<Sound> sounds;
    std::string stringsPattern; // "strings/strings-CODE.plist"
    std::vector<StringKey> keys;

    // Reads the manifest; throws std::runtime_error naming the line of the first error.
    static Manifest load(const std::string& path);

    // The string table path of one language.
    std::string stringsPath(const std::string& code) const;
};

// The translations table: sections "[string KEY]" and "[image FRAME]", each with "CODE: text" lines.
struct Translation {
    std::string kind; // "string" or "image"
    std::string name;
    std::vector<std::pair<std::string, std::string>> texts; // in file order
    const std::string* text(const std::string& code) const;
};

std::vector<Translation> loadTranslations(const std::string& path);
const Translation* findTranslation(const std::vector<Translation>& all, const std::string& kind,
                                   const std::string& name);

// The pixel size of a length in points at a scale; sizes in the manifest are even, so this is exact.
int scaledSize(int points, double scale);

std::string readFile(const std::string& path);
// Writes through a temporary file in the same directory and a rename, so a reader never sees half.
void writeFileAtomic(const std::string& path, const std::string& bytes);
void makeDirectories(const std::string& dir);
std::string xmlEscape(const std::string& text);

} // namespace assets
