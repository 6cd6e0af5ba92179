// Random value trees written as property lists and read back: every tree comes back equal (as
// the writer documents it: floats as doubles, value types a file can't hold left out), or the
// writer replaced characters XML can't hold, and then what was read is a fixed point: written and
// read again it stays the same, without any replacement. The same holds for the platform's own
// objects, 64-bit integers included.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PropertyList.h"

using tovik::FileUtilsApple;
using tovik::PropertyList;
using tovik::PropertyListObject;
using tovik::Value;
using tovik::ValueMap;
using tovik::ValueVector;

namespace {

// Reads the fuzzer's bytes in order for the generators below; once they run out every read gives
// 0, so a generator never fails and only ends up with zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    uint8_t next() { return _at < _size ? _data[_at++] : 0; }
    bool empty() const { return _at >= _size; }
    template <typename T>
    T number() {
        T value{};
        unsigned char raw[sizeof(T)];
        // Bytes are copied in host byte order; with two bytes left, number<int32_t>() takes those
        // two and pads with two zeros.
        for (auto& byte : raw) byte = next();
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
    std::string text() {
        std::string result;
        // The length is 0 to 11 characters of any byte, NUL and control bytes included, which is
        // how text that XML can't hold reaches the writer.
        for (size_t length = next() % 12; length > 0; --length) result += static_cast<char>(next());
        return result;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

// NaN never compares equal to itself, so a NaN would fail every equality check below; infinities
// are kept.
double finite(double value) {
    return std::isnan(value) ? 0.5 : value;
}

Value randomValue(Bytes& bytes, int depth) {
    // Containers (7 to 9) are only chosen below depth 4, so trees started at depth 1 nest three
    // levels at most. For example, byte 23 gives 23 % 10 = 3, a boolean, at depth 2, but 23 % 7 =
    // 2, a double, at depth 4.
    switch (bytes.next() % (depth < 4 ? 10 : 7)) {
        case 0:
            return Value(bytes.number<int32_t>());
        case 1:
            return Value(static_cast<float>(finite(bytes.number<float>())));
        case 2:
            return Value(finite(bytes.number<double>()));
        case 3:
            return Value((bytes.next() & 1) != 0);
        case 4:
            return Value(bytes.text());
        case 5:
            return Value(static_cast<unsigned char>(bytes.next()));
        case 6:
            return Value();
        case 7: {
            ValueVector items;
            // The empty check keeps exhausted input from adding children made of zeros.
            for (int n = bytes.next() % 5; n > 0 && !bytes.empty(); --n) items.push_back(randomValue(bytes, depth + 1));
            return Value(std::move(items));
        }
        case 8: {
            ValueMap entries;
            for (int n = bytes.next() % 5; n > 0 && !bytes.empty(); --n)
                entries[bytes.text()] = randomValue(bytes, depth + 1);
            return Value(std::move(entries));
        }
        default:
            // An integer-key map is one of the types writable() excludes; the comparison checks
            // that the writer drops it.
            return Value(tovik::ValueMapIntKey{{1, Value(1)}});
    }
}

// A tree as a file gives it back: floats as doubles, no none, byte or integer-key-map values.
bool writable(const Value& value) {
    const auto type = value.getType();
    // A file has no none, byte or integer-key-map value, so these are dropped when written and are
    // absent from what is read.
    return type != Value::Type::NONE && type != Value::Type::BYTE && type != Value::Type::INT_KEY_MAP;
}

// Walks the original and the read tree together; only the read tree's types must match exactly.
bool sameAsWritten(const Value& original, const Value& read) {
    switch (original.getType()) {
        case Value::Type::FLOAT:
            return read.getType() == Value::Type::DOUBLE && read.asDouble() == static_cast<double>(original.asFloat());
        case Value::Type::DOUBLE:
            return read.getType() == Value::Type::DOUBLE && read.asDouble() == original.asDouble();
        case Value::Type::INTEGER:
            return read.getType() == Value::Type::INTEGER && read.asInt() == original.asInt();
        case Value::Type::BOOLEAN:
            return read.getType() == Value::Type::BOOLEAN && read.asBool() == original.asBool();
        case Value::Type::STRING:
            return read.getType() == Value::Type::STRING && read.asString() == original.asString();
        case Value::Type::VECTOR: {
            if (read.getType() != Value::Type::VECTOR) return false;
            const ValueVector& readItems = read.asValueVector();
            size_t at = 0;
            for (const Value& item : original.asValueVector()) {
                if (!writable(item)) continue;
                // `at` moves only past written items, so [1, none, "x"] matches a read [1, "x"]:
                // the none is skipped, and `at` ends at 2, the read size.
                if (at >= readItems.size() || !sameAsWritten(item, readItems[at++])) return false;
            }
            return at == readItems.size();
        }
        case Value::Type::MAP: {
            if (read.getType() != Value::Type::MAP) return false;
            const ValueMap& readEntries = read.asValueMap();
            size_t kept = 0;
            for (const auto& [key, item] : original.asValueMap()) {
                if (!writable(item)) continue;
                ++kept;
                const auto found = readEntries.find(key);
                if (found == readEntries.end() || !sameAsWritten(item, found->second)) return false;
            }
            // Every kept key was found; equal counts also rule out extra keys in the read map.
            return kept == readEntries.size();
        }
        default:
            // Only reached for the types writable() drops, which the containers above skip.
            return false;
    }
}

PropertyListObject randomObject(Bytes& bytes, int depth) {
    // Arrays and dictionaries (5, 6) are only chosen below depth 4, as in randomValue. Integers
    // take all 64 bits here.
    switch (bytes.next() % (depth < 4 ? 7 : 5)) {
        case 0:
            return PropertyListObject::integer(bytes.number<int64_t>());
        case 1:
            return PropertyListObject::real(finite(bytes.number<double>()));
        case 2:
            return PropertyListObject::boolean((bytes.next() & 1) != 0);
        case 3:
            return PropertyListObject::string(bytes.text());
        case 4:
            // All dates come from one fixed text, so they only test that a date survives the round
            // trip.
            return PropertyListObject::date("2014-05-01T12:00:00Z");
        case 5: {
            PropertyListObject::Array items;
            for (int n = bytes.next() % 5; n > 0 && !bytes.empty(); --n)
                items.push_back(randomObject(bytes, depth + 1));
            return PropertyListObject::array(std::move(items));
        }
        default: {
            PropertyListObject::Dictionary entries;
            for (int n = bytes.next() % 5; n > 0 && !bytes.empty(); --n)
                entries[bytes.text()] = randomObject(bytes, depth + 1);
            return PropertyListObject::dictionary(std::move(entries));
        }
    }
}

// Written and read: equal to the original when nothing was replaced; otherwise what was read is
// a fixed point, read and written again without any replacement and without changing.
// (Reals made from floats read back as doubles, so those trees compare by their text only.)
void checkObjectRoundTrip(const PropertyListObject& original, PropertyListObject& reread, bool compareObjects) {
    std::string written;
    size_t replaced = 0;
    if (!PropertyList::serialize(original, written, &replaced)) std::abort();
    if (!PropertyList::parse(written.data(), written.size(), reread)) std::abort();
    std::string rewritten;
    size_t replacedAgain = 0;
    // After one write the text holds only characters XML can hold, so writing what was read must
    // replace nothing.
    if (!PropertyList::serialize(reread, rewritten, &replacedAgain) || replacedAgain != 0) std::abort();
    // When nothing was replaced, the original must come back as is, and its text must be the same
    // on the second write.
    if (replaced == 0) {
        if ((compareObjects && !(reread == original)) || rewritten != written) std::abort();
        return;
    }
    // When something was replaced, the read text is checked as a fixed point: parsed and written
    // once more, it must not change.
    PropertyListObject third;
    std::string thirdText;
    if (!PropertyList::parse(rewritten.data(), rewritten.size(), third) || !PropertyList::serialize(third, thirdText) ||
        thirdText != rewritten) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    // The low bit of the first byte chooses between engine value trees and property list objects
    // built directly.
    if ((bytes.next() & 1) == 0) {
        ValueMap values;
        while (!bytes.empty()) values[bytes.text()] = randomValue(bytes, 1);
        PropertyListObject reread;
        const PropertyListObject original = FileUtilsApple::dictionaryFromValueMap(values);
        // The objects are not compared because floats in the values become reals that read back as
        // doubles.
        checkObjectRoundTrip(original, reread, false);
        std::string written;
        size_t replaced = 0;
        // Written again only to learn the replacement count, which checkObjectRoundTrip doesn't
        // return; any write failure has already aborted inside it.
        PropertyList::serialize(original, written, &replaced);
        // The values are compared only when no character was replaced, since a replaced character
        // changes a string or merges keys.
        if (replaced == 0 && !sameAsWritten(Value(values), Value(FileUtilsApple::valueMapFromDictionary(reread)))) {
            std::abort();
        }
    } else {
        PropertyListObject::Dictionary entries;
        while (!bytes.empty()) entries[bytes.text()] = randomObject(bytes, 1);
        PropertyListObject reread;
        // Objects built directly have no floats, so they must also come back equal as objects.
        checkObjectRoundTrip(PropertyListObject::dictionary(std::move(entries)), reread, true);
    }
    return 0;
}
