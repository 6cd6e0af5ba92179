/*
 * Parses the line-based resource manifest into a Manifest of plain structs, and the
 * bracket-sectioned translations table into a list of Translation records. Both throw
 * std::runtime_error with a "path:line" prefix on the first bad line. Both readers share the
 * anonymous helpers for word splitting, trimming and range-checked integer parsing. The remaining
 * free functions serve the asset tools: scaling point sizes to pixels, reading and atomically
 * replacing files, creating directory chains and escaping text for XML.
 */
#include "Manifest.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace assets {

namespace {

// Splits on any run of whitespace, so repeated spaces or tabs never yield empty words; a blank
// line gives an empty vector.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Strips spaces, tabs and carriage returns from both ends; an all-blank string gives an empty
// result.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts only a whole decimal word from 2 to 4096 that is even: '64' passes, '63' throws 'is
// odd', and '64px' or '0' throw 'bad size'.
int toEvenInt(const std::string& word, const std::string& where) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || v <= 0 || v > 4096) throw std::runtime_error(where + ": bad size '" + word + "'");
    if (v % 2 != 0) throw std::runtime_error(where + ": size '" + word + "' is odd");
    return static_cast<int>(v);
}

// Uses the same 1 to 4096 range check as toEvenInt, but odd values are allowed, as font sizes
// need.
int toInt(const std::string& word, const std::string& where) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || v <= 0 || v > 4096) throw std::runtime_error(where + ": bad number '" + word + "'");
    return static_cast<int>(v);
}

} // namespace

// Everything from '#' on is removed from each line, then the line is split into words, and the
// first word picks the entry kind; unknown kinds throw. Frame and text entries attach to the most
// recently declared sheet, so their order matters.
Manifest Manifest::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Manifest m;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        const std::string where = path + ":" + std::to_string(lineNo);
        // Checks the field count before any word past the kind is read; extra fields are ignored
        // unless an entry reads them.
        auto need = [&](size_t n) {
            if (w.size() < n) throw std::runtime_error(where + ": too few fields for '" + w[0] + "'");
        };
        const std::string& kind = w[0];
        if (kind == "resolution") {
            need(3);
            Resolution r;
            r.dir = w[1];
            // atof gives 0 for a non-number, which the check below rejects along with negative
            // scales.
            r.scale = std::atof(w[2].c_str());
            if (!(r.scale > 0)) throw std::runtime_error(where + ": bad scale");
            m.resolutions.push_back(r);
        } else if (kind == "language") {
            need(3);
            Language l;
            l.code = w[1];
            // The family is the rest of the original line after the code, so it may contain
            // spaces: 'language en Helvetica Neue:bold' gives family 'Helvetica Neue' with bold
            // set.
            std::string font = trim(line.substr(line.find(w[1]) + w[1].size()));
            const std::string boldSuffix = ":bold";
            // The strict greater-than keeps a family of just ':bold' as a literal name rather than
            // an empty bold family.
            if (font.size() > boldSuffix.size() &&
                font.compare(font.size() - boldSuffix.size(), boldSuffix.size(), boldSuffix) == 0) {
                l.bold = true;
                font.erase(font.size() - boldSuffix.size());
            }
            l.family = font;
            m.languages.push_back(l);
        } else if (kind == "sheet") {
            need(2);
            Sheet s;
            s.name = w[1];
            // Only a sheet named 'lang' accepts the text entries handled below.
            s.perLanguage = (s.name == "lang");
            m.sheets.push_back(s);
        } else if (kind == "frame") {
            need(4);
            if (m.sheets.empty()) throw std::runtime_error(where + ": frame before any sheet");
            Frame f;
            f.width = toEvenInt(w[2], where);
            f.height = toEvenInt(w[3], where);
            // The optional fifth field must be exactly 'extrude'; any other word there is ignored.
            f.extrude = w.size() > 4 && w[4] == "extrude";
            const std::string theme = "{t}";
            // A name holding '{t}' expands to three frames of the same size, one per theme digit:
            // '{t}sky.png' gives '1sky.png', '2sky.png' and '3sky.png'. Only the first '{t}' is
            // replaced.
            size_t t = w[1].find(theme);
            if (t == std::string::npos) {
                f.name = w[1];
                m.sheets.back().frames.push_back(f);
            } else {
                for (const char* prefix : {"1", "2", "3"}) {
                    f.name = w[1];
                    f.name.replace(t, theme.size(), prefix);
                    m.sheets.back().frames.push_back(f);
                }
            }
        } else if (kind == "text") {
            need(6);
            if (m.sheets.empty() || !m.sheets.back().perLanguage)
                throw std::runtime_error(where + ": text outside the lang sheet");
            TextFrame t;
            t.name = w[1];
            t.height = toEvenInt(w[2], where);
            t.maxWidth = toEvenInt(w[3], where);
            t.fontSize = toInt(w[4], where);
            t.style = w[5];
            m.sheets.back().texts.push_back(t);
        } else if (kind == "image") {
            need(4);
            m.images.push_back({w[1], toEvenInt(w[2], where), toEvenInt(w[3], where)});
        } else if (kind == "font") {
            need(2);
            m.fonts.push_back(w[1]);
        } else if (kind == "bmfont") {
            need(4);
            // The fields are name, TrueType resource path and point size, in BitmapFont's member
            // order.
            m.bitmapFonts.push_back({w[1], w[2], toInt(w[3], where)});
        } else if (kind == "sound") {
            need(3);
            m.sounds.push_back({w[1], w[2]});
        } else if (kind == "strings") {
            need(2);
            // A later 'strings' entry replaces an earlier one.
            m.stringsPattern = w[1];
        } else if (kind == "key") {
            need(2);
            StringKey k;
            k.name = w[1];
            // Every word after the key name becomes a placeholder, possibly none.
            k.placeholders.assign(w.begin() + 2, w.end());
            m.keys.push_back(k);
        } else {
            throw std::runtime_error(where + ": unknown entry '" + kind + "'");
        }
    }
    if (m.resolutions.empty() || m.languages.empty())
        throw std::runtime_error(path + ": no resolutions or no languages");
    return m;
}

// Replaces only the first 'CODE': 'strings/strings-CODE.plist' with 'en' gives
// 'strings/strings-en.plist'. A pattern without 'CODE' is returned unchanged.
std::string Manifest::stringsPath(const std::string& code) const {
    std::string p = stringsPattern;
    size_t at = p.find("CODE");
    if (at != std::string::npos) p.replace(at, 4, code);
    return p;
}

// Searches in file order and returns a pointer into texts, which stays valid only while texts is
// not modified, or nullptr when the language has no line.
const std::string* Translation::text(const std::string& code) const {
    for (const auto& [c, t] : texts)
        if (c == code) return &t;
    return nullptr;
}

// Unlike the manifest, '#' starts a comment only at the start of a trimmed line, so text may
// contain '#'. A section header starts a new Translation, and each following 'CODE: text' line
// adds to the latest one. Repeated sections, and repeated languages within a section, throw.
std::vector<Translation> loadTranslations(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Translation> all;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path + ":" + std::to_string(lineNo);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t[0] == '[') {
            if (t.back() != ']') throw std::runtime_error(where + ": unclosed section");
            std::vector<std::string> w = splitWords(t.substr(1, t.size() - 2));
            if (w.size() != 2 || (w[0] != "string" && w[0] != "image"))
                throw std::runtime_error(where + ": a section is [string KEY] or [image FRAME]");
            if (findTranslation(all, w[0], w[1])) throw std::runtime_error(where + ": repeated section");
            all.push_back({w[0], w[1], {}});
            continue;
        }
        if (all.empty()) throw std::runtime_error(where + ": text outside a section");
        // Splits at the first colon, so the text may itself contain colons: 'en: Score: 10' gives
        // code 'en' and text 'Score: 10'.
        size_t colon = t.find(':');
        if (colon == std::string::npos) throw std::runtime_error(where + ": expected 'CODE: text'");
        std::string code = trim(t.substr(0, colon));
        std::string text = trim(t.substr(colon + 1));
        if (all.back().text(code)) throw std::runtime_error(where + ": repeated language " + code);
        all.back().texts.emplace_back(code, text);
    }
    return all;
}

const Translation* findTranslation(const std::vector<Translation>& all, const std::string& kind,
                                   const std::string& name) {
    for (const auto& t : all)
        if (t.kind == kind && t.name == name) return &t;
    return nullptr;
}

// lround rounds halves away from zero: 13 points at scale 1.5 is 19.5 and gives 20, while the even
// 14 gives exactly 21.
int scaledSize(int points, double scale) { return static_cast<int>(std::lround(points * scale)); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFileAtomic(const std::string& path, const std::string& bytes) {
    // The process id in the temporary name keeps separate tool processes that write the same path
    // from sharing one temporary file.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, since buffered bytes may only fail to reach the file when it is
    // closed. On any failure the temporary file is removed, and the target is left as it was.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

void makeDirectories(const std::string& dir) {
    // Calls mkdir on each prefix that ends before a '/' and on the whole path: 'a/b/c' makes 'a',
    // then 'a/b', then 'a/b/c'. Starting at index 1 skips the empty prefix of an absolute path,
    // and EEXIST is accepted, so levels that already exist pass.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create " + part);
        }
    }
}

// Works byte by byte, so UTF-8 multibyte sequences pass through unchanged. All five XML special
// characters are replaced, which makes the result usable both in element text and in quoted
// attributes.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace assets
