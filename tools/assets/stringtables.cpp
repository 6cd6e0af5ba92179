// stringtables MANIFEST TRANSLATIONS OUTDIR
// Writes one property list per language of the manifest (its "strings" pattern under OUTDIR), each
// a dictionary of every [string KEY] of the translations table. Fails when a language lacks a key,
// a key of the manifest is missing, or a text does not hold each of its key's placeholders once.
#include "Manifest.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace assets;

namespace {

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string plistOf(const std::map<std::string, std::string>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, text] : entries)
        out += "\t<key>" + xmlEscape(key) + "</key>\n\t<string>" + xmlEscape(text) + "</string>\n";
    out += "</dict>\n</plist>\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stringtables MANIFEST TRANSLATIONS OUTDIR\n");
        return 2;
    }
    try {
        Manifest manifest = Manifest::load(argv[1]);
        std::vector<Translation> table = loadTranslations(argv[2]);
        const std::string outDir = argv[3];
        for (const StringKey& key : manifest.keys)
            if (!findTranslation(table, "string", key.name))
                throw std::runtime_error("the translations lack the key " + key.name);
        for (const Language& lang : manifest.languages) {
            std::map<std::string, std::string> entries;
            for (const Translation& t : table) {
                if (t.kind != "string") continue;
                const std::string* text = t.text(lang.code);
                if (!text) throw std::runtime_error(t.name + " has no text for " + lang.code);
                auto key = std::find_if(manifest.keys.begin(), manifest.keys.end(),
                                        [&](const StringKey& k) { return k.name == t.name; });
                if (key != manifest.keys.end())
                    for (const std::string& p : key->placeholders)
                        if (countOf(*text, p) != 1)
                            throw std::runtime_error(t.name + " in " + lang.code + " must hold " + p + " once");
                entries[t.name] = *text;
            }
            std::string path = outDir + "/" + manifest.stringsPath(lang.code);
            makeDirectories(path.substr(0, path.rfind('/')));
            writeFileAtomic(path, plistOf(entries));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stringtables: %s\n", e.what());
        return 1;
    }
    return 0;
}
