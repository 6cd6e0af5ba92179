#include "tovik/platform/UserDefault.h"

#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/KeptFileLock.h"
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

// The legacy file's element for key, with its parsed document in *document (owned by the
// caller); null when there is none. The file is read through file (a link followed).
tinyxml2::XMLElement* findLegacyEntry(const char* key, KeptFile& file,
                                      std::unique_ptr<tinyxml2::XMLDocument>* document) {
    document->reset();
    // Capped as the property lists are: the legacy file holds a few keys, and a huge one is
    // refused (and logged) before any of it is read. Read through the kept file, so that a save
    // of it never replaces another copy's save made since.
    std::string text;
    if (file.isLeftAlone() || file.readAsItIs(PropertyList::kMaxFileBytes, text) != RegularFile::Outcome::Read) {
        return nullptr;
    }
    // What can't be read is named with why, and left as it is: the user defaults answer instead.
    if (text.empty()) {
        platformLog("can not read xml file %s: it is empty; it is left as it is", file.file().c_str());
        return nullptr;
    }
    auto parsed = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    if (parsed->Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        platformLog("read root node error: %s doesn't read as XML (%s at line %d); it is left as it is",
                    file.file().c_str(), parsed->ErrorName(), parsed->ErrorLineNum());
        return nullptr;
    }
    tinyxml2::XMLElement* root = parsed->RootElement();
    if (root == nullptr) {
        platformLog("read root node error: %s has no root element; it is left as it is", file.file().c_str());
        return nullptr;
    }
    tinyxml2::XMLElement* entry = root->FirstChildElement();
    if (entry == nullptr) {
        // Every key has moved out: the file has served its purpose.
        std::remove(s_filePath.c_str());
        return nullptr;
    }
    for (; entry != nullptr; entry = entry->NextSiblingElement()) {
        if (std::strcmp(entry->Name(), key) == 0) {
            *document = std::move(parsed);
            return entry;
        }
    }
    return nullptr;
}

// The legacy entry for a key: whether there is one, and its text when it has one.
struct LegacyEntry {
    bool found = false;
    std::string text;
    bool hasText = false;
};

LegacyEntry legacyEntry(const char* key) {
    LegacyEntry found;
    // Looked for by reading it, not by asking whether it can be read: what is in its place, or
    // what keeps it from being read, is named in the log (KeptFile, RegularFile), and a missing
    // file, the usual case, is not.
    if (key == nullptr) return found;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    KeptFile file(s_filePath);
    const tinyxml2::XMLElement* entry = findLegacyEntry(key, file, &document);
    if (entry == nullptr) return found;
    found.found = true;
    if (const char* text = entry->GetText()) {
        found.text = text;
        found.hasText = true;
    }
    return found;
}

// Takes the entry for key out of the legacy file and saves the file back, through a link. The
// file is read again under its lock, so that a copy of the game moving another key at the same
// time keeps its change.
void removeLegacyEntry(const char* key) {
    if (!UserDefault::isXMLFileExist()) return;
    KeptFile file(s_filePath);
    KeptFileLock lock(file.file());
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* entry = findLegacyEntry(key, file, &document);
    if (entry == nullptr) return;
    entry->Parent()->DeleteChild(entry);
    tinyxml2::XMLPrinter printer;
    document->Print(&printer);
    file.save(std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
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
    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    const LegacyEntry legacy = legacyEntry(key);
    if (legacy.found) {
        // A value already in the user defaults is newer: it was moved here, or set since, while
        // the entry couldn't leave the old file.
        if (legacy.hasText && !defaults->objectForKey(key)) {
            defaults->setObject(key, PropertyListObject::boolean(legacy.text == "true"));
        }
        // The entry leaves the old file only once the user defaults hold the key on disk: a save
        // that fails keeps it there for a later run.
        if (!legacy.hasText || defaults->synchronize()) removeLegacyEntry(key);
    }
    const auto stored = defaults->objectForKey(key);
    return stored ? stored->boolValue() : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) return;
    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    defaults->setObject(key, PropertyListObject::boolean(value));
    // The value replaces a legacy entry, which leaves the old file once the new value is on disk.
    if (legacyEntry(key).found && defaults->synchronize()) removeLegacyEntry(key);
}

void UserDefault::flush() { StandardUserDefaults::getInstance()->synchronize(); }

}  // namespace tovik
