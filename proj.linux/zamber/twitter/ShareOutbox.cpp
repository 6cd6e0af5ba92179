#include "zamber/twitter/ShareOutbox.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "zamber/twitter/PlatformImage.h"

namespace {

std::string s_directory;

// Numbers are written with at least six digits and grow past them as far as names go: they are
// kept as decimal text, compared and counted as such, so no number is too large to follow.
constexpr size_t kNumberDigits = 6;
// Another copy of the game sharing at the same moment may take the number this one chose: the
// share moves on to the next, this many times at most.
constexpr int kNumberAttempts = 64;

// The number an entry's file name starts with, without its leading zeros; empty for a name that
// isn't an entry's (and for 0, which no entry has), a save's temporary file among them.
std::string entryNumber(const std::string& name) {
    if (tovik::AtomicFile::isTemporaryName(name)) return "";
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < kNumberDigits || digits == name.size() || name[digits] != '-') return "";
    const size_t first = name.find_first_not_of('0');
    return first >= digits ? "" : name.substr(first, digits - first);
}

bool numberBefore(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string nextNumber(std::string number) {
    size_t i = number.size();
    while (i > 0 && number[i - 1] == '9') number[--i] = '0';
    if (i == 0) return "1" + number;
    ++number[i - 1];
    return number;
}

std::string padded(const std::string& number) {
    return number.size() >= kNumberDigits ? number : std::string(kNumberDigits - number.size(), '0') + number;
}

// The largest number in the outbox, entry or leftover image alike ("0" for none); false, and
// logged, when the outbox can't be listed: a share numbered without seeing what is there could
// take the place of another.
bool lastNumber(const std::string& outbox, std::string* last) {
    DIR* listing = opendir(outbox.c_str());
    if (listing == nullptr) {
        tovik::platformLog("can't list the outbox %s (%s): the share isn't written, so that none is written over",
                           outbox.c_str(), std::strerror(errno));
        return false;
    }
    *last = "0";
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string number = entryNumber(entry->d_name);
        if (!number.empty() && numberBefore(*last, number)) *last = number;
    }
    const int error = errno;
    closedir(listing);
    if (error != 0) {
        tovik::platformLog("can't list the outbox %s (%s): the share isn't written, so that none is written over",
                           outbox.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace

std::string ShareOutbox::directory() {
    if (!s_directory.empty()) return s_directory;
    if (const char* configured = std::getenv("VANTREL_OUTBOX"); configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    return tovik::PlatformPaths::documentsDirectory() + "/outbox";
}

void ShareOutbox::setDirectory(const std::string& directory) { s_directory = directory; }

std::vector<std::string> ShareOutbox::entries() {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(directory(), error)) {
        const std::string name = file.path().filename().string();
        if (!entryNumber(name).empty() && file.path().extension() == ".plist") paths.push_back(file.path().string());
    }
    // In number order: "1000000-..." comes after "999999-...", which text order would put first.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const std::string nameA = std::filesystem::path(a).filename().string();
        const std::string nameB = std::filesystem::path(b).filename().string();
        const std::string numberA = entryNumber(nameA);
        const std::string numberB = entryNumber(nameB);
        return numberA != numberB ? numberBefore(numberA, numberB) : nameA < nameB;
    });
    return paths;
}

bool ShareOutbox::write(const std::string& service, const std::string* text, const PlatformImage* image) {
    const std::string outbox = tovik::KeptFile::directory(directory());
    if (outbox.empty()) return false;

    using tovik::PropertyListObject;
    PropertyListObject::Dictionary entry{{"service", PropertyListObject::string(service)}};
    if (text != nullptr) entry["text"] = PropertyListObject::string(*text);

    // The next number after every file already there. Both files are made only where nothing
    // is, the image first and the property list last, so a listed entry is always whole and no
    // share ever replaces another.
    std::string number;
    if (!lastNumber(outbox, &number)) return false;
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        number = nextNumber(number);
        const std::string stem = padded(number) + "-" + service;
        std::string imagePath;
        if (image != nullptr) {
            const std::string imageName = stem + "." + image->getExtension();
            imagePath = outbox + "/" + imageName;
            if (!tovik::KeptFile(imagePath).create(image->getBytes())) {
                if (errno == EEXIST) continue;
                return false;
            }
            entry["image"] = PropertyListObject::string(imageName);
        }
        const std::string listPath = outbox + "/" + stem + ".plist";
        std::string xml;
        size_t replaced = 0;
        const bool serialized = tovik::PropertyList::serialize(PropertyListObject::dictionary(entry), xml, &replaced);
        if (serialized && replaced > 0) {
            tovik::platformLog("%s: %zu character(s) a property list can't hold were written as U+FFFD",
                               listPath.c_str(), replaced);
        }
        if (serialized && tovik::KeptFile(listPath).create(xml)) return true;
        const int error = serialized ? errno : 0;
        std::error_code ignored;
        if (!imagePath.empty()) std::filesystem::remove(imagePath, ignored);
        if (error != EEXIST) return false;
    }
    tovik::platformLog("can't number a share in the outbox %s: every number tried was taken", outbox.c_str());
    return false;
}
