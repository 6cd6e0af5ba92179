#include "tovik/platform/UserDefault.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "tovik/platform/linux/RegularFile.h"
#include "tovik/platform/linux/StandardUserDefaults.h"

namespace tovik {

namespace {

constexpr const char* kLegacyFileName = "UserDefault.xml";

UserDefault* s_userDefault = nullptr;
std::string s_filePath;
bool s_filePathInitialized = false;

// The legacy file's element for key, with the parsed document in *document (the caller passes
// both to removeLegacyEntry); null when there is none.
tinyxml2::XMLElement* findLegacyEntry(const char* key, tinyxml2::XMLDocument** document) {
    *document = nullptr;
    if (key == nullptr || !UserDefault::isXMLFileExist()) return nullptr;

    // Capped as the property lists are: the legacy file holds a few keys, and a huge one is
    // refused (and logged) before any of it is read.
    std::string text;
    if (RegularFile::read(s_filePath, PropertyList::kMaxFileBytes, text) != RegularFile::Outcome::Read) return nullptr;
    if (text.empty()) {
        platformLog("can not read xml file");
        return nullptr;
    }
    auto* parsed = new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = nullptr;
    if (parsed->Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS) root = parsed->RootElement();
    if (root == nullptr) {
        platformLog("read root node error");
        delete parsed;
        return nullptr;
    }
    tinyxml2::XMLElement* entry = root->FirstChildElement();
    if (entry == nullptr) {
        // Every key has moved out: the file has served its purpose.
        std::remove(s_filePath.c_str());
        delete parsed;
        return nullptr;
    }
    for (; entry != nullptr; entry = entry->NextSiblingElement()) {
        if (std::strcmp(entry->Name(), key) == 0) {
            *document = parsed;
            return entry;
        }
    }
    delete parsed;
    return nullptr;
}

// Removes the entry from its document, saves the document back atomically and deletes it.
void removeLegacyEntry(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* entry) {
    if (document == nullptr) return;
    if (entry != nullptr) {
        entry->Parent()->DeleteChild(entry);
        tinyxml2::XMLPrinter printer;
        document->Print(&printer);
        AtomicFile::write(s_filePath, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    }
    delete document;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    initXMLFilePath();
    if (s_userDefault == nullptr) s_userDefault = new UserDefault();
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    delete s_userDefault;
    s_userDefault = nullptr;
}

void UserDefault::initXMLFilePath() {
    if (s_filePathInitialized) return;
    s_filePath = PlatformPaths::cachesDirectory() + "/" + kLegacyFileName;
    s_filePathInitialized = true;
}

bool UserDefault::isXMLFileExist() {
    // Looked at, never opened here: opening a FIFO in its place would wait for a writer.
    return RegularFile::check(s_filePath) == RegularFile::Outcome::Read && access(s_filePath.c_str(), R_OK) == 0;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (key == nullptr) return defaultValue;
    tinyxml2::XMLDocument* document = nullptr;
    tinyxml2::XMLElement* entry = findLegacyEntry(key, &document);
    if (entry != nullptr) {
        const char* text = entry->GetText();
        if (text != nullptr) {
            const bool value = std::strcmp(text, "true") == 0;
            // The value is saved in its new home before it leaves the old one, so no crash in
            // between can lose it.
            StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
            defaults->setObject(key, PropertyListObject::boolean(value));
            defaults->synchronize();
            removeLegacyEntry(document, entry);
            return value;
        }
        removeLegacyEntry(document, entry);
    }
    const auto stored = StandardUserDefaults::getInstance()->objectForKey(key);
    return stored ? stored->boolValue() : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) return;
    tinyxml2::XMLDocument* document = nullptr;
    tinyxml2::XMLElement* entry = findLegacyEntry(key, &document);
    removeLegacyEntry(document, entry);
    StandardUserDefaults::getInstance()->setObject(key, PropertyListObject::boolean(value));
}

void UserDefault::flush() { StandardUserDefaults::getInstance()->synchronize(); }

}  // namespace tovik
