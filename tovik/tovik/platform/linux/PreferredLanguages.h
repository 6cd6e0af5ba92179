#pragma once
// The user's preferred languages, most preferred first, as locale identifiers ("pt-BR", "en").
// They come from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order of precedence
// ("pt_BR.UTF-8" gives "pt-BR"; "C" and "POSIX" give "en"), unless overridden (--lang CODE).

#include <string>
#include <vector>

namespace tovik {

class PreferredLanguages {
public:
    static std::vector<std::string> get();
    // Replaces the list with one language; an empty code removes the override.
    static void setOverride(const std::string& code);

    // A POSIX locale name as a locale identifier: "pt_BR.UTF-8@euro" gives "pt-BR"; "" for
    // names that don't start with a language.
    static std::string identifierFromLocaleName(const std::string& localeName);
};

}  // namespace tovik
