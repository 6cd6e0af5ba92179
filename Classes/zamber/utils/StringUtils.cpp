/*
 * Cuts text at each occurrence of a delimiter by repeated searching, and writes a long as decimal
 * text through a string stream.
 */
#include "zamber/utils/StringUtils.h"

#include <sstream>

namespace zamber {
namespace utils {

std::vector<std::string> StringUtils::split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    // An empty delimiter would be found at every position without advancing.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    // Searching resumes after the whole delimiter, so occurrences never overlap: "aaa" split at
    // "aa" gives "" and "a".
    for (size_t found = text.find(delimiter); found != std::string::npos; found = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string StringUtils::toString(long value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace utils
}  // namespace zamber
