/*
 * Reads the promotion feed as a cursor over its text. nextRecord finds the next "Id:" and keeps
 * its value when valid, then readFields reads the remaining keyed values onward from there. Each
 * search moves _position past the value's ";". nextRecord must come first, since readFields copies
 * the current Id and searches from where that Id ended. The static checks bound every value before
 * anything uses it.
 */
#include "promo/PromotionFeed.h"

#include <cstring>

#include "zamber/utils/URLOpener.h"

namespace {

const char kIdKey[] = "Id:";

// Only bytes 0x20 through 0x7e pass, so a tab, a line break or any byte of a multi-byte UTF-8
// letter fails; empty text passes, which is why isValidId tests emptiness itself.
bool isPrintableAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

// Only ASCII digits pass, with no sign or space; with maxDigits 9 the largest value, 999999999,
// fits a 32-bit int.
bool PromotionFeed::isDigits(const std::string& text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool PromotionFeed::isValidId(const std::string& id) {
    return !id.empty() && id.size() <= kMaxIdLength && isPrintableAscii(id);
}

bool PromotionFeed::isValidScheme(const std::string& scheme) {
    // A letter first, then letters, digits, '+', '-' or '.': "my-app2" passes, "2app" and "my_app"
    // fail.
    if (scheme.empty() || scheme.size() > 64) return false;
    if (!((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) return false;
    for (char c : scheme) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                             c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

bool PromotionFeed::nextRecord() {
    // Each pass moves past one Id's ";", so an invalid Id such as the empty one in "Id:;" is
    // skipped and the search resumes after it.
    while (_position < _text.size()) {
        const size_t key = _text.find(kIdKey, _position);
        if (key == std::string::npos) break;
        const size_t start = key + std::strlen(kIdKey);
        const size_t end = _text.find(';', start);
        if (end == std::string::npos) break;
        _position = end + 1;
        _id = _text.substr(start, end - start);
        if (isValidId(_id)) return true;
    }
    // Once the text is used up the cursor stays at its end, so later reads fail too and currentId
    // is empty.
    _position = _text.size();
    _id.clear();
    return false;
}

bool PromotionFeed::readField(const char* key, std::string& value) {
    // Whatever stands before the key (line breaks, spaces, anything else) is passed over.
    const size_t at = _text.find(key, _position);
    if (at == std::string::npos) {
        _position = _text.size();
        return false;
    }
    const size_t start = at + std::strlen(key);
    const size_t end = _text.find(';', start);
    if (end == std::string::npos) {
        _position = _text.size();  // nothing after an unended value can be read safely
        return false;
    }
    _position = end + 1;
    // The cursor is already past this value's ";", so reading goes on after it while `value` keeps
    // what it held.
    if (end - start > kMaxValueLength) return false;
    value = _text.substr(start, end - start);
    return true;
}

bool PromotionFeed::readFields(PromotionRecord& record) {
    // Reset so that a record failing partway carries no values from the record before.
    record = PromotionRecord();
    record.id = _id;
    // Short-circuits at the first missing or unended key, leaving the cursor after the last value
    // read or at the end of the text.
    if (!readField("Repeat:", record.repeat) || !readField("Link:", record.link) ||
        !readField("Itunesid:", record.itunesId) || !readField("Image:", record.image) ||
        !readField("Appname:", record.appName)) {
        return false;
    }
    // An empty Repeat counts as 0: the entry is shown the once it is chosen.
    return (record.repeat.empty() || isDigits(record.repeat, kMaxDigits)) && (record.link.empty() || URLOpener::isWebURL(record.link)) &&
           (record.itunesId.empty() || isDigits(record.itunesId, kMaxStoreIdDigits)) &&
           (record.image.empty() || URLOpener::isWebURL(record.image)) && isValidScheme(record.appName);
}
