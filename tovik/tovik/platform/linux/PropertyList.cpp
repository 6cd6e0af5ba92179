#include "tovik/platform/linux/PropertyList.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tovik/platform/linux/AtomicFile.h"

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

bool parseInteger(const std::string& raw, int64_t& value) {
    const std::string text = trimmed(raw);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return false;
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        // Unsigned values beyond the signed range keep their bit pattern.
        value = static_cast<int64_t>(magnitude);
    }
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

bool readObject(const XMLElement* element, int depth, PropertyListObject& out);

bool readArray(const XMLElement* element, int depth, PropertyListObject& out) {
    PropertyListObject::Array items;
    for (const XMLElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        PropertyListObject item;
        if (!readObject(child, depth + 1, item)) return false;
        items.push_back(std::move(item));
    }
    out = PropertyListObject::array(std::move(items));
    return true;
}

bool readDictionary(const XMLElement* element, int depth, PropertyListObject& out) {
    PropertyListObject::Dictionary entries;
    for (const XMLElement* keyElement = element->FirstChildElement(); keyElement != nullptr;
         keyElement = keyElement->NextSiblingElement()) {
        std::string key;
        if (std::strcmp(keyElement->Name(), "key") != 0 || !leafText(keyElement, key)) return false;
        const XMLElement* valueElement = keyElement->NextSiblingElement();
        if (valueElement == nullptr) return false;
        PropertyListObject value;
        if (!readObject(valueElement, depth + 1, value)) return false;
        // A repeated key: the later entry wins.
        entries[key] = std::move(value);
        keyElement = valueElement;
    }
    out = PropertyListObject::dictionary(std::move(entries));
    return true;
}

bool readObject(const XMLElement* element, int depth, PropertyListObject& out) {
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
        if (depth >= PropertyList::kMaxNestingDepth) return false;
        return name[0] == 'd' ? readDictionary(element, depth, out) : readArray(element, depth, out);
    }
    std::string text;
    if (!leafText(element, text)) return false;
    if (std::strcmp(name, "string") == 0) {
        out = PropertyListObject::string(std::move(text));
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out = PropertyListObject::boolean(name[0] == 't');
    } else if (std::strcmp(name, "integer") == 0) {
        int64_t value = 0;
        if (!parseInteger(text, value)) return false;
        out = PropertyListObject::integer(value);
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

void appendEscaped(std::string& xml, const std::string& text) {
    // The reader drops text made of white space alone (vertical tab and form feed included);
    // written as references, it survives.
    const auto isReaderSpace = [](char c) { return isXmlSpace(c) || c == '\v' || c == '\f'; };
    if (!text.empty() && std::all_of(text.begin(), text.end(), isReaderSpace)) {
        for (const char c : text) xml += "&#" + std::to_string(static_cast<int>(c)) + ";";
        return;
    }
    for (const char c : text) {
        switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            // A bare carriage return would be read back as a line feed.
            case '\r': xml += "&#13;"; break;
            default: xml += c; break;
        }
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

bool writeObject(std::string& xml, const PropertyListObject& object, int depth) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    xml += indent;
    switch (object.kind()) {
        case PropertyListObject::Kind::String:
            xml += "<string>";
            appendEscaped(xml, object.text());
            xml += "</string>\n";
            return true;
        case PropertyListObject::Kind::Boolean:
            xml += object.booleanValue() ? "<true/>\n" : "<false/>\n";
            return true;
        case PropertyListObject::Kind::Integer:
            xml += "<integer>" + std::to_string(object.integerValue()) + "</integer>\n";
            return true;
        case PropertyListObject::Kind::Real:
            xml += "<real>";
            appendReal(xml, object.realValue());
            xml += "</real>\n";
            return true;
        case PropertyListObject::Kind::Date:
            xml += "<date>";
            appendEscaped(xml, object.text());
            xml += "</date>\n";
            return true;
        case PropertyListObject::Kind::Data:
            xml += "<data>";
            appendEscaped(xml, object.text());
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
                if (!writeObject(xml, item, depth + 1)) return false;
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
                appendEscaped(xml, key);
                xml += "</key>\n";
                if (!writeObject(xml, value, depth + 1)) return false;
            }
            xml += indent + "</dict>\n";
            return true;
    }
    return false;
}

}  // namespace

bool PropertyList::parse(const char* bytes, size_t length, PropertyListObject& root) {
    if (bytes == nullptr || length == 0 || length > kMaxFileBytes) return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, length) != tinyxml2::XML_SUCCESS) return false;
    const XMLElement* element = document.RootElement();
    if (element == nullptr) return false;
    if (std::strcmp(element->Name(), "plist") == 0) {
        element = element->FirstChildElement();
        if (element == nullptr) return false;
    }
    PropertyListObject object;
    if (!readObject(element, 0, object)) return false;
    root = std::move(object);
    return true;
}

bool PropertyList::readFile(const std::string& path, PropertyListObject& root) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        std::fclose(file);
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(info.st_size));
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return parse(bytes.data(), read, root);
}

bool PropertyList::serialize(const PropertyListObject& root, std::string& xml) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!writeObject(text, root, 0)) return false;
    text += "</plist>\n";
    xml = std::move(text);
    return true;
}

bool PropertyList::writeFile(const std::string& path, const PropertyListObject& root) {
    std::string xml;
    return serialize(root, xml) && AtomicFile::write(path, xml.data(), xml.size());
}

}  // namespace tovik
