/*
 * Compares two values recursively. The types must match first. Vectors must match item by item in
 * order, and maps must hold the same keys with matching values. Two NONE values are equal, and any
 * other pair of leaves is equal when their string forms match.
 */
#pragma once
// Deep equality of two values, for tests: same type, same content, maps compared by key
// whatever their iteration order.

#include "tovik/base/Value.h"

namespace zamber {
namespace testing {

inline bool sameValue(const tovik::Value& a, const tovik::Value& b) {
    using Type = tovik::Value::Type;
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case Type::MAP: {
            const tovik::ValueMap& left = a.asValueMap();
            const tovik::ValueMap& right = b.asValueMap();
            // Sizes are checked first, so finding every left key on the right is enough to rule
            // out extra keys on the right.
            if (left.size() != right.size()) return false;
            for (const auto& [key, value] : left) {
                const auto other = right.find(key);
                if (other == right.end() || !sameValue(value, other->second)) return false;
            }
            return true;
        }
        case Type::VECTOR: {
            const tovik::ValueVector& left = a.asValueVector();
            const tovik::ValueVector& right = b.asValueVector();
            if (left.size() != right.size()) return false;
            for (size_t i = 0; i < left.size(); ++i) {
                if (!sameValue(left[i], right[i])) return false;
            }
            return true;
        }
        case Type::NONE:
            return true;
        default:
            // The leaves already share a type here, so an integer 1 and a string "1" never reach
            // this comparison.
            return a.asString() == b.asString();
    }
}

}  // namespace testing
}  // namespace zamber
