/*
 * Turns the POSIX locale environment into locale identifiers, most preferred first. get returns
 * the override if one is set. Otherwise it returns every usable entry of LANGUAGE, then the first
 * usable value of LC_ALL, LC_MESSAGES or LANG, and finally "en". identifierFromLocaleName parses
 * each name.
 */
#include "tovik/platform/linux/PreferredLanguages.h"

#include <cctype>
#include <cstdlib>

namespace tovik {

namespace {
// Empty means that no override is set.
std::string s_override;

bool isAsciiAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string PreferredLanguages::identifierFromLocaleName(const std::string& localeName) {
    // The rfind at position 0 is a prefix test, so "C.UTF-8" also maps to "en".
    if (localeName == "C" || localeName == "POSIX" || localeName.rfind("C.", 0) == 0) {
        return "en";
    }
    // Drop the codeset and modifier: language[_territory][.codeset][@modifier].
    const std::string base = localeName.substr(0, localeName.find_first_of(".@"));
    size_t languageEnd = 0;
    while (languageEnd < base.size() && isAsciiAlpha(base[languageEnd])) ++languageEnd;
    // The language must be 2 or 3 letters: "en_US" passes, while "english" and "1" give "".
    if (languageEnd < 2 || languageEnd > 3) {
        return "";
    }
    std::string identifier;
    for (size_t i = 0; i < languageEnd; ++i) identifier += static_cast<char>(std::tolower(static_cast<unsigned char>(base[i])));
    // The territory is kept as written, so "PT_br" gives "pt-br"; a separator with nothing after
    // it, as in "de_", gives just "de".
    if (languageEnd < base.size() && (base[languageEnd] == '_' || base[languageEnd] == '-')) {
        const std::string territory = base.substr(languageEnd + 1);
        if (!territory.empty()) identifier += "-" + territory;
    }
    return identifier;
}

std::vector<std::string> PreferredLanguages::get() {
    if (!s_override.empty()) {
        return {s_override};
    }
    std::vector<std::string> languages;
    // LANGUAGE is a colon-separated priority list and wins when set.
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list) {
        std::string entries(list);
        size_t start = 0;
        // The <= lets a trailing empty entry be visited; empty entries give "" and are skipped, so
        // "pt_BR:en:" gives pt-BR and en.
        while (start <= entries.size()) {
            const size_t end = entries.find(':', start);
            const std::string entry = entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string identifier = identifierFromLocaleName(entry);
            if (!identifier.empty()) languages.push_back(identifier);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // When LANGUAGE has no usable entry, the single-locale variables are tried instead.
        if (!languages.empty()) return languages;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value) {
            const std::string identifier = identifierFromLocaleName(value);
            if (!identifier.empty()) return {identifier};
        }
    }
    return {"en"};
}

void PreferredLanguages::setOverride(const std::string& code) { s_override = code; }

}  // namespace tovik
