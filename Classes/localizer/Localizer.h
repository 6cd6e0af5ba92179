#pragma once
// Localisation: the game's translated texts and the language it runs in.
//
// The language is fixed when the singleton is made (from the device's language, English for
// any language the game has no code for); English is the default language, the fallback of
// every lookup. String tables ("strings/strings-<code>.plist", dictionaries from key to text)
// are added with loadStrings, English first, and kept in one in-memory store at the key path
// code + "/" + key, so the tables of several languages live side by side and a later table of
// the same language overwrites the earlier one key by key. The screen setup reads the language
// codes to build its search paths; the game-over panel reads the texts and the language.
//
// The singleton is made on first use and lives as long as the process; it owns its store.
// Main thread only.

#include <map>
#include <string>

#include "tovik/platform/ApplicationProtocol.h"
#include "zamber/data/Data.h"

class Localizer {
public:
    static Localizer* getInstance();

    // English as the default language, the device's language as the current one.
    Localizer();

    // Both change nothing for a language outside the language table.
    void setDefaultLanguage(tovik::LanguageType language);
    void setCurrentLanguage(tovik::LanguageType language);

    tovik::LanguageType getCurrentLanguage() const { return _currentLanguage; }
    std::string getCurrentLanguageCode() const { return _currentCode; }
    std::string getDefaultLanguageCode() const { return _defaultCode; }

    // Adds the table at path, found through the resource search paths and then in the documents
    // directory. Its language is the code between the last "-" of the path and the next "."
    // ("strings/strings-fr.plist" is French), the default language when the path has no "-". A
    // table found in neither, or found but that doesn't read (not a regular file, not a property
    // list, no dictionary), is named in the log with why and adds nothing. A value that holds no
    // text (an array, a dictionary) is left out, a key the table lacks; a number or a truth value
    // is added as its text.
    void loadStrings(const std::string& path);

    // The current language's text for key, else the default language's, else "". A text that is
    // empty in the current language is returned as it is: it is a translation, not a gap.
    std::string getLocalizedString(const std::string& key);

    // Every language the game has a code for, by language number.
    static const std::map<tovik::LanguageType, std::string>& languageCodes();

private:
    static std::string tableLanguageCode(const std::string& path, const std::string& defaultCode);

    std::string _currentCode;
    std::string _defaultCode;
    tovik::LanguageType _currentLanguage = tovik::LanguageType::ENGLISH;
    tovik::LanguageType _defaultLanguage = tovik::LanguageType::ENGLISH;
    zamber::data::Data _strings;
};
