/*
 * Wraps a tovik::Value in a reference-counted object: create makes one, copies the value into it
 * with init and autoreleases it, and each set overload writes one key of the held value through
 * ValueSetter.
 */
#include "zamber/facebook/GraphObject.h"

#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace facebook {

GraphObject* GraphObject::create(const tovik::Value& value) {
    auto* object = new GraphObject();
    object->init(value);
    object->autorelease();
    return object;
}

// Starts as an empty map, so set can succeed on an object made with new and never given init.
GraphObject::GraphObject() : _value(tovik::ValueMap()) {}

GraphObject::~GraphObject() = default;

bool GraphObject::init(const tovik::Value& value) {
    _value = value;
    return true;
}

bool GraphObject::set(const std::string& key, int value) { return utils::ValueSetter::set(_value, key, value); }
bool GraphObject::set(const std::string& key, long value) { return utils::ValueSetter::set(_value, key, value); }
bool GraphObject::set(const std::string& key, const std::string& value) {
    return utils::ValueSetter::set(_value, key, value);
}

}  // namespace facebook
}  // namespace zamber
