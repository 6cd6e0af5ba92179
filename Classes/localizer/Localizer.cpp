#include "localizer/Localizer.h"

#include "tovik/platform/Application.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "zamber/utils/FileUtils.h"

namespace {

// Text, or a value that reads as text: a number (its decimal text) or a truth value.
bool holdsText(const tovik::Value& value) {
    switch (value.getType()) {
        case tovik::Value::Type::STRING:
        case tovik::Value::Type::INTEGER:
        case tovik::Value::Type::FLOAT:
        case tovik::Value::Type::DOUBLE:
        case tovik::Value::Type::BOOLEAN:
            return true;
        default:
            return false;
    }
}

}  // namespace

Localizer* Localizer::getInstance() {
    // Never destroyed: texts may be asked for until the very end of the process.
    static Localizer* instance = new Localizer();
    return instance;
}

Localizer::Localizer() : _strings(tovik::ValueMap()) {
    setDefaultLanguage(tovik::LanguageType::ENGLISH);
    tovik::Application* application = tovik::Application::getInstance();
    setCurrentLanguage(application != nullptr ? application->getCurrentLanguage() : tovik::LanguageType::ENGLISH);
}

const std::map<tovik::LanguageType, std::string>& Localizer::languageCodes() {
    using tovik::LanguageType;
    static const std::map<LanguageType, std::string> codes = {
        {LanguageType::ENGLISH, "en"},   {LanguageType::CHINESE, "zh"},    {LanguageType::FRENCH, "fr"},
        {LanguageType::ITALIAN, "it"},   {LanguageType::GERMAN, "de"},     {LanguageType::SPANISH, "es"},
        {LanguageType::DUTCH, "nl"},     {LanguageType::RUSSIAN, "ru"},    {LanguageType::KOREAN, "ko"},
        {LanguageType::JAPANESE, "ja"},  {LanguageType::HUNGARIAN, "hu"},  {LanguageType::PORTUGUESE, "pt"},
        {LanguageType::ARABIC, "ar"},    {LanguageType::NORWEGIAN, "nb"},  {LanguageType::POLISH, "pl"},
    };
    return codes;
}

void Localizer::setDefaultLanguage(tovik::LanguageType language) {
    const auto entry = languageCodes().find(language);
    if (entry == languageCodes().end()) return;
    _defaultLanguage = language;
    _defaultCode = entry->second;
}

void Localizer::setCurrentLanguage(tovik::LanguageType language) {
    const auto entry = languageCodes().find(language);
    if (entry == languageCodes().end()) return;
    _currentLanguage = language;
    _currentCode = entry->second;
}

std::string Localizer::tableLanguageCode(const std::string& path, const std::string& defaultCode) {
    const size_t dash = path.rfind('-');
    if (dash == std::string::npos) return defaultCode;
    const size_t start = dash + 1;
    const size_t dot = path.find('.', start);
    return path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

void Localizer::loadStrings(const std::string& path) {
    // Shipped tables come first; one in the documents directory serves a language the
    // application's resources don't carry.
    std::string full = zamber::utils::FileUtils::getResourcePath(path);
    if (!zamber::utils::FileUtils::isFileExist(full)) {
        full = zamber::utils::FileUtils::getDocumentPath(path);
        if (!zamber::utils::FileUtils::isFileExist(full)) {
            // As for a damaged table: the game's texts would go out empty, with nothing said.
            tovik::platformLog("the string table %s is missing: its texts fall back as missing ones do", path.c_str());
            return;
        }
    }
    const std::string code = tableLanguageCode(path, _defaultCode);
    tovik::PropertyListObject root;
    std::string why;
    if (!tovik::PropertyList::readDictionary(full, root, &why)) {
        // Nothing of it is kept: its keys read as missing ones do.
        tovik::platformLog("the string table %s %s: its texts fall back as missing ones do", full.c_str(),
                           why.c_str());
        return;
    }
    // A value that holds no text (an array, a dictionary) would go out as an empty text in place
    // of the fallback: it is left out, so its key falls back as a missing one does. A number or a
    // truth value is its text.
    for (const auto& entry : tovik::FileUtilsApple::valueMapFromDictionary(root)) {
        if (!holdsText(entry.second)) continue;
        _strings.set(code + "/" + entry.first, entry.second.asString());
    }
}

std::string Localizer::getLocalizedString(const std::string& key) {
    const tovik::Value& current = _strings.get(_currentCode + "/" + key);
    if (current.getType() != tovik::Value::Type::NONE) return current.asString();
    const tovik::Value& fallback = _strings.get(_defaultCode + "/" + key);
    if (fallback.getType() != tovik::Value::Type::NONE) return fallback.asString();
    return "";
}
