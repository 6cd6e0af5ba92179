#include "tovik/platform/linux/PlatformLog.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tovik {

namespace {

// The length of the well-formed UTF-8 sequence starting at text[at] (shortest form, no
// surrogates, at most U+10FFFF), or 0 when the bytes there aren't one.
size_t sequenceLength(const std::string& text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

void appendByteEscape(std::string& out, uint8_t byte) {
    static const char* kDigits = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

}  // namespace

std::string escapeLogText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            if (byte == '\\') {
                out += "\\\\";
            } else if (byte == '\n') {
                out += "\\n";
            } else if (byte == '\r') {
                out += "\\r";
            } else if (byte == '\t') {
                out += "\\t";
            } else if (byte < 0x20 || byte == 0x7f) {
                appendByteEscape(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const size_t length = sequenceLength(text, at);
        // C1 controls (U+0080 to U+009F, 0xc2 0x80 to 0xc2 0x9f) are controls to a terminal too.
        const bool control = length == 2 && byte == 0xc2 && static_cast<uint8_t>(text[at + 1]) <= 0x9f;
        if (length == 0) {
            appendByteEscape(out, byte);
            ++at;
        } else if (control) {
            appendByteEscape(out, byte);
            appendByteEscape(out, static_cast<uint8_t>(text[at + 1]));
            at += 2;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

void platformLog(const char* format, ...) {
    // Formatted whole, however long: a line cut short would lose what comes last, most often
    // the reason after a long path.
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "vantrel: %s\n", escapeLogText(message).c_str());
}

}  // namespace tovik
