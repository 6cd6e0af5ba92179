#include "tovik/platform/linux/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isXmlSpace(text[begin])) ++begin;
    while (end > begin && isXmlSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The text content of a leaf element (text and CDATA, comments skipped); false when the element
// holds another element.
bool leafText(const XMLElement* element, std::string& text) {
    text.clear();
    for (const XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToElement() != nullptr) return false;
        if (const auto* textNode = child->ToText()) text += textNode->Value();
    }
    return true;
}

// What is being read, for the log: the file, and the key path of the object being read in it.
struct Reading {
    const std::string& file;
    std::string keyPath;
};

// Whether an integer beyond the 64-bit range read at the key path of the file is to be logged:
// the first time only for each file, key and number, as a kept file is read again at every save
// (text from elsewhere every time). Remembers a bounded number of them, then logs every time.
bool firstTimeRead(const Reading& reading, const std::string& digits) {
    if (reading.file.empty()) return true;
    constexpr size_t kMostRemembered = 4096;
    static std::mutex mutex;
    static std::set<std::string>* const logged = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(mutex);
    if (logged->size() >= kMostRemembered) return true;
    return logged->insert(reading.file + '\0' + reading.keyPath + '\0' + digits).second;
}

// digits receives the number's own digits when it is beyond the 64-bit range (cleared otherwise).
bool parseInteger(const std::string& raw, const Reading& reading, int64_t& value, std::string& digits) {
    digits.clear();
    const std::string text = trimmed(raw);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    bool beyond = false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (beyond || magnitude > (UINT64_MAX - digit) / 10) {
            beyond = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    if (beyond || magnitude > limit) {
        // Never another number without a word: the nearest one that fits, and the log says so.
        // Its digits are kept, for a save to write it back as it was.
        value = negative ? INT64_MIN : INT64_MAX;
        const size_t first = text.find_first_not_of("+-0");
        digits = (negative ? "-" : "") + text.substr(first);
        if (firstTimeRead(reading, digits)) {
            platformLog("property list%s%s: the integer %s at %s is beyond the 64-bit range and reads as %lld",
                        reading.file.empty() ? "" : " ", reading.file.c_str(), text.c_str(),
                        reading.keyPath.empty() ? "its root" : reading.keyPath.c_str(), static_cast<long long>(value));
        }
        return true;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool parseReal(const std::string& raw, double& value) {
    std::string text = trimmed(raw);
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty() || text[0] == '+') return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        // A well-formed number beyond the range of a double: an overflow becomes infinity and
        // an underflow zero, both with the number's sign.
        const bool negative = text[0] == '-';
        const size_t exponent = text.find_first_of("eE");
        const size_t mantissa = negative ? 1 : 0;
        const bool fractionOnly = text.compare(mantissa, 2, "0.") == 0 || text.compare(mantissa, 1, ".") == 0;
        const bool underflow = (exponent != std::string::npos && exponent + 1 < text.size() && text[exponent + 1] == '-') ||
                               (exponent == std::string::npos && fractionOnly);
        value = underflow ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        return true;
    }
    return result.ec == std::errc() && result.ptr == end;
}

// The XML parser drops text made of white space alone, so a string or a key of spaces would read
// as "". Such text, as the only content of a <string> or a <key>, is turned into character
// references first, which the parser keeps. False when the text needs no change.
bool keepBlankText(const char* bytes, size_t length, std::string& out) {
    const std::string_view text(bytes, length);
    const auto skipPast = [&](size_t from, std::string_view end) {
        const size_t found = text.find(end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };
    std::vector<std::pair<size_t, size_t>> blanks;  // [begin, end) runs to rewrite
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.compare(0, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.compare(0, 2, "<?") == 0) {
            i = skipPast(i + 2, "?>");
        } else if (rest.compare(0, 2, "<!") == 0 || rest.compare(0, 2, "</") == 0) {
            i = skipPast(i + 2, ">");
        } else {
            size_t nameEnd = i + 1;
            while (nameEnd < text.size() && !isXmlSpace(text[nameEnd]) && text[nameEnd] != '>' && text[nameEnd] != '/') {
                ++nameEnd;
            }
            const std::string_view name = text.substr(i + 1, nameEnd - i - 1);
            // The end of the start tag, past quoted attribute values.
            size_t close = nameEnd;
            char quote = 0;
            for (; close < text.size(); ++close) {
                const char c = text[close];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (close >= text.size()) break;
            i = close + 1;
            if (text[close - 1] == '/' || (name != "string" && name != "key")) continue;
            size_t blankEnd = i;
            while (blankEnd < text.size() && isXmlSpace(text[blankEnd])) ++blankEnd;
            if (blankEnd > i && text.compare(blankEnd, 2, "</") == 0) blanks.emplace_back(i, blankEnd);
            i = blankEnd;
        }
    }
    if (blanks.empty()) return false;
    out.clear();
    out.reserve(length + blanks.size() * 8);
    size_t copied = 0;
    for (const auto& [begin, end] : blanks) {
        out.append(text, copied, begin - copied);
        for (size_t at = begin; at < end; ++at) out += "&#" + std::to_string(static_cast<int>(text[at])) + ";";
        copied = end;
    }
    out.append(text, copied, std::string_view::npos);
    return true;
}

bool readObject(const XMLElement* element, int depth, Reading& reading, PropertyListObject& out);

// The key path of what is read next, a key or an item's index below the one read now, for
// as long as the object lives.
class Below {
public:
    Below(Reading& reading, const std::string& step) : _reading(reading), _length(reading.keyPath.size()) {
        if (_length > 0) _reading.keyPath += '/';
        _reading.keyPath += step;
    }
    ~Below() { _reading.keyPath.resize(_length); }
    Below(const Below&) = delete;
    Below& operator=(const Below&) = delete;

private:
    Reading& _reading;
    size_t _length;
};

bool readArray(const XMLElement* element, int depth, Reading& reading, PropertyListObject& out) {
    PropertyListObject::Array items;
    for (const XMLElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        PropertyListObject item;
        const Below below(reading, std::to_string(items.size()));
        if (!readObject(child, depth + 1, reading, item)) return false;
        items.push_back(std::move(item));
    }
    out = PropertyListObject::array(std::move(items));
    return true;
}

bool readDictionary(const XMLElement* element, int depth, Reading& reading, PropertyListObject& out) {
    PropertyListObject::Dictionary entries;
    for (const XMLElement* keyElement = element->FirstChildElement(); keyElement != nullptr;
         keyElement = keyElement->NextSiblingElement()) {
        std::string key;
        if (std::strcmp(keyElement->Name(), "key") != 0 || !leafText(keyElement, key)) return false;
        const XMLElement* valueElement = keyElement->NextSiblingElement();
        if (valueElement == nullptr) return false;
        PropertyListObject value;
        const Below below(reading, key);
        if (!readObject(valueElement, depth + 1, reading, value)) return false;
        // A repeated key: the later entry wins.
        entries[key] = std::move(value);
        keyElement = valueElement;
    }
    out = PropertyListObject::dictionary(std::move(entries));
    return true;
}

bool readObject(const XMLElement* element, int depth, Reading& reading, PropertyListObject& out) {
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
        if (depth >= PropertyList::kMaxNestingDepth) return false;
        return name[0] == 'd' ? readDictionary(element, depth, reading, out) : readArray(element, depth, reading, out);
    }
    std::string text;
    if (!leafText(element, text)) return false;
    if (std::strcmp(name, "string") == 0) {
        out = PropertyListObject::string(std::move(text));
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out = PropertyListObject::boolean(name[0] == 't');
    } else if (std::strcmp(name, "integer") == 0) {
        int64_t value = 0;
        std::string digits;
        if (!parseInteger(text, reading, value, digits)) return false;
        out = digits.empty() ? PropertyListObject::integer(value) : PropertyListObject::integer(value, digits);
    } else if (std::strcmp(name, "real") == 0) {
        double value = 0.0;
        if (!parseReal(text, value)) return false;
        out = PropertyListObject::real(value, 'd');
    } else if (std::strcmp(name, "date") == 0) {
        out = PropertyListObject::date(trimmed(text));
    } else if (std::strcmp(name, "data") == 0) {
        out = PropertyListObject::data(trimmed(text));
    } else {
        return false;
    }
    return true;
}

// The length of the well-formed UTF-8 sequence that starts at text[at] (0 when the byte there
// starts none), and whether XML 1.0 can hold its code point: not a control character other than
// tab, line feed and carriage return, a surrogate, U+FFFE or U+FFFF.
size_t utf8SequenceLength(const std::string& text, size_t at, bool& allowed) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    allowed = false;
    if (lead < 0x80) {
        allowed = lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r';
        return 1;
    }
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF) return 0;
    allowed = !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return length;
}

// U+FFFD, written in place of every character XML 1.0 can't hold.
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

void appendEscaped(std::string& xml, const std::string& text, size_t& replaced) {
    // A reader may drop text made of white space alone; written as references, it survives any.
    if (!text.empty() && std::all_of(text.begin(), text.end(), isXmlSpace)) {
        for (const char c : text) xml += "&#" + std::to_string(static_cast<int>(c)) + ";";
        return;
    }
    for (size_t i = 0; i < text.size();) {
        bool allowed = false;
        const size_t length = utf8SequenceLength(text, i, allowed);
        if (!allowed) {
            // One replacement per character, or per byte that isn't part of one.
            xml += kReplacementCharacter;
            ++replaced;
            i += length == 0 ? 1 : length;
            continue;
        }
        const char c = text[i];
        switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            // A bare carriage return would be read back as a line feed.
            case '\r': xml += "&#13;"; break;
            default: xml.append(text, i, length); break;
        }
        i += length;
    }
}

void appendReal(std::string& xml, double value) {
    if (std::isnan(value)) {
        xml += "nan";
    } else if (std::isinf(value)) {
        xml += value > 0 ? "+infinity" : "-infinity";
    } else {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        xml.append(buffer, result.ptr);
    }
}

bool writeObject(std::string& xml, const PropertyListObject& object, int depth, size_t& replaced) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    xml += indent;
    switch (object.kind()) {
        case PropertyListObject::Kind::String:
            xml += "<string>";
            appendEscaped(xml, object.text(), replaced);
            xml += "</string>\n";
            return true;
        case PropertyListObject::Kind::Boolean:
            xml += object.booleanValue() ? "<true/>\n" : "<false/>\n";
            return true;
        case PropertyListObject::Kind::Integer:
            xml += "<integer>" + (object.text().empty() ? std::to_string(object.integerValue()) : object.text()) +
                   "</integer>\n";
            return true;
        case PropertyListObject::Kind::Real:
            xml += "<real>";
            appendReal(xml, object.realValue());
            xml += "</real>\n";
            return true;
        case PropertyListObject::Kind::Date:
            xml += "<date>";
            appendEscaped(xml, object.text(), replaced);
            xml += "</date>\n";
            return true;
        case PropertyListObject::Kind::Data:
            xml += "<data>";
            appendEscaped(xml, object.text(), replaced);
            xml += "</data>\n";
            return true;
        case PropertyListObject::Kind::Array:
            if (depth >= PropertyList::kMaxNestingDepth) return false;
            if (object.items().empty()) {
                xml += "<array/>\n";
                return true;
            }
            xml += "<array>\n";
            for (const auto& item : object.items()) {
                if (!writeObject(xml, item, depth + 1, replaced)) return false;
            }
            xml += indent + "</array>\n";
            return true;
        case PropertyListObject::Kind::Dictionary:
            if (depth >= PropertyList::kMaxNestingDepth) return false;
            if (object.entries().empty()) {
                xml += "<dict/>\n";
                return true;
            }
            xml += "<dict>\n";
            for (const auto& [key, value] : object.entries()) {
                xml += indent + "\t<key>";
                appendEscaped(xml, key, replaced);
                xml += "</key>\n";
                if (!writeObject(xml, value, depth + 1, replaced)) return false;
            }
            xml += indent + "</dict>\n";
            return true;
    }
    return false;
}

}  // namespace

bool PropertyList::parse(const char* bytes, size_t length, PropertyListObject& root, const std::string& file,
                         std::string* why) {
    const auto refuse = [why](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    if (bytes == nullptr || length == 0) return refuse("it is empty");
    if (length > kMaxFileBytes) return refuse("it is longer than " + std::to_string(kMaxFileBytes) + " bytes");
    // XML here is UTF-8. Text saved as UTF-16 or UTF-32 fails at its first character, where the
    // parser's error says nothing of why: its byte-order mark, or the NUL byte beside its first
    // character, does.
    const auto encodingNote = [first = reinterpret_cast<const unsigned char*>(bytes), length] {
        const bool byteOrderMark =
            length >= 2 && ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF));
        const bool wideFirstCharacter = length >= 2 && (first[0] == 0) != (first[1] == 0);
        return byteOrderMark || wideFirstCharacter ? std::string(": it is text in UTF-16 or UTF-32, not UTF-8")
                                                   : std::string();
    };
    std::string withBlankText;
    if (keepBlankText(bytes, length, withBlankText)) {
        bytes = withBlankText.data();
        length = withBlankText.size();
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, length) != tinyxml2::XML_SUCCESS) {
        const int line = document.ErrorLineNum();
        return refuse("its XML doesn't parse" + (line > 0 ? " at line " + std::to_string(line) : std::string()) +
                      " (" + document.ErrorName() + ")" + encodingNote());
    }
    const XMLElement* element = document.RootElement();
    if (element == nullptr) return refuse("it holds no XML element" + encodingNote());
    if (std::strcmp(element->Name(), "plist") == 0) {
        element = element->FirstChildElement();
        if (element == nullptr) return refuse("its plist element holds nothing");
    }
    PropertyListObject object;
    Reading reading{file, std::string()};
    if (!readObject(element, 0, reading, object)) {
        return refuse("it holds an element, a key or a value a property list can't (from line " +
                      std::to_string(element->GetLineNum()) + ")");
    }
    root = std::move(object);
    return true;
}

bool PropertyList::readFile(const std::string& path, PropertyListObject& root) {
    std::string bytes;
    if (RegularFile::read(path, kMaxFileBytes, bytes) != RegularFile::Outcome::Read) return false;
    return parse(bytes.data(), bytes.size(), root, path);
}

bool PropertyList::readDictionary(const std::string& path, PropertyListObject& root, std::string* why) {
    // Asked first, so that the reader doesn't log what isn't a file on its own as well.
    *why = RegularFile::whyNotReadable(path, kMaxFileBytes);
    std::string bytes;
    if (why->empty() && RegularFile::read(path, kMaxFileBytes, bytes) != RegularFile::Outcome::Read) {
        *why = RegularFile::whyNotReadable(path, kMaxFileBytes);
        if (why->empty()) *why = "can't be read";
    }
    if (!why->empty()) return false;
    PropertyListObject parsed;
    if (!parse(bytes.data(), bytes.size(), parsed, path, why)) {
        *why = "isn't a property list the engine reads: " + *why;
        return false;
    }
    if (parsed.kind() != PropertyListObject::Kind::Dictionary) {
        *why = "holds no dictionary";
        return false;
    }
    root = std::move(parsed);
    return true;
}

bool PropertyList::serialize(const PropertyListObject& root, std::string& xml, size_t* replacedCharacters) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    size_t replaced = 0;
    if (!writeObject(text, root, 0, replaced)) return false;
    text += "</plist>\n";
    xml = std::move(text);
    if (replacedCharacters != nullptr) *replacedCharacters = replaced;
    return true;
}

bool PropertyList::writeFile(const std::string& path, const PropertyListObject& root) {
    std::string xml;
    size_t replaced = 0;
    if (!serialize(root, xml, &replaced)) {
        errno = 0;
        return false;
    }
    if (replaced > 0) {
        platformLog("%s: %zu character(s) a property list can't hold were written as U+FFFD", path.c_str(), replaced);
    }
    return AtomicFile::write(path, xml.data(), xml.size());
}

}  // namespace tovik
