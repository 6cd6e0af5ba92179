#include "zamber/twitter/ShareOutbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "zamber/twitter/PlatformImage.h"

namespace {

std::string s_directory;

// Numbers are written with at least six digits and grow past them after 999999; eighteen
// digits keep any number a name can hold below the counter's wrap.
constexpr size_t kNumberDigits = 6;
constexpr size_t kMaxNumberDigits = 18;

// The number an entry's file name starts with, or 0.
unsigned long entryNumber(const std::string& name) {
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < kNumberDigits || digits > kMaxNumberDigits || digits == name.size() || name[digits] != '-') return 0;
    unsigned long number = 0;
    for (size_t i = 0; i < digits; ++i) number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    return number;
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
        if (entryNumber(name) > 0 && file.path().extension() == ".plist") paths.push_back(file.path().string());
    }
    // In number order: "1000000-..." comes after "999999-...", which text order would put first.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const std::string nameA = std::filesystem::path(a).filename().string();
        const std::string nameB = std::filesystem::path(b).filename().string();
        const unsigned long numberA = entryNumber(nameA);
        const unsigned long numberB = entryNumber(nameB);
        return numberA != numberB ? numberA < numberB : nameA < nameB;
    });
    return paths;
}

bool ShareOutbox::write(const std::string& service, const std::string* text, const PlatformImage* image) {
    const std::string outbox = directory();
    if (!tovik::PlatformPaths::makeDirectories(outbox)) return false;

    // The next number after every file already there, entry or leftover image alike.
    unsigned long last = 0;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(outbox, error)) {
        last = std::max(last, entryNumber(file.path().filename().string()));
    }
    char number[16];
    std::snprintf(number, sizeof number, "%06lu", last + 1);
    const std::string stem = std::string(number) + "-" + service;

    using tovik::PropertyListObject;
    PropertyListObject::Dictionary entry{{"service", PropertyListObject::string(service)}};
    if (text != nullptr) entry["text"] = PropertyListObject::string(*text);
    if (image != nullptr) {
        const std::string imageName = stem + "." + image->getExtension();
        const std::string& bytes = image->getBytes();
        if (!tovik::AtomicFile::write(outbox + "/" + imageName, bytes.data(), bytes.size())) return false;
        entry["image"] = PropertyListObject::string(imageName);
    }
    if (tovik::PropertyList::writeFile(outbox + "/" + stem + ".plist", PropertyListObject::dictionary(entry))) return true;
    if (image != nullptr) std::filesystem::remove(outbox + "/" + stem + "." + image->getExtension(), error);
    return false;
}
