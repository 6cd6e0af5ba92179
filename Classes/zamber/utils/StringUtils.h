#pragma once
// Text helpers of the framework: cutting key paths and similar texts at a delimiter, and the
// decimal text of a number as the data store keeps longs.

#include <string>
#include <vector>

namespace zamber {
namespace utils {

class StringUtils {
public:
    // Every occurrence of delimiter ends a piece. The result always holds at least one piece:
    // an empty text gives one empty piece, adjacent delimiters give an empty piece between them
    // and a trailing delimiter a trailing empty piece. An empty delimiter cuts nothing: the
    // whole text comes back as the one piece.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);

    // The decimal text of value: "-" for negatives, no padding, no grouping.
    static std::string toString(long value);
};

}  // namespace utils
}  // namespace zamber
