#pragma once
// zamber::facebook: the social layer. Session mirrors the social SDK's login session (its
// platform part, zamber::ios::SessionApple, owned by the Session, talks to the SDK); Request
// carries one graph request (its platform part, zamber::ios::RequestApple, owned by the Request,
// sends it) and hands back GraphObjects: a value map, viewed as a GraphUser, a GraphScore or a
// SessionError. __Facebook (and the game's wrapper Facebook) owns the store "facebook.plist"
// and reacts to login changes. Main thread only.

#include <string>

#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"
#include "tovik/base/Vector.h"
#include "zamber/utils/ValueGetter.h"

namespace zamber {
namespace facebook {

class GraphObject : public tovik::Ref {
public:
    // A new object holding value (autoreleased).
    static GraphObject* create(const tovik::Value& value);

    GraphObject();
    ~GraphObject() override;
    virtual bool init(const tovik::Value& value);

    tovik::Value* getValue() { return &_value; }
    const tovik::Value* getValue() const { return &_value; }

    // Sets a key of the object's map; false when the object's value is not a map.
    bool set(const std::string& key, int value);
    bool set(const std::string& key, long value);  // kept as decimal text
    bool set(const std::string& key, const std::string& value);

    // A new object of type T (autoreleased) holding a copy of this object's value.
    template <class T>
    T* castTo() const {
        T* object = new T();
        object->init(_value);
        object->autorelease();
        return object;
    }

    // One new T per element of the vector at keyPath, each holding that element; empty when
    // the key is missing or does not hold a vector.
    template <class T>
    tovik::Vector<T*> getPropertyAsList(const std::string& keyPath) const {
        tovik::Vector<T*> list;
        const tovik::Value& found = utils::ValueGetter::get(_value, keyPath);
        if (found.getType() != tovik::Value::Type::VECTOR) return list;
        for (const tovik::Value& element : found.asValueVector()) {
            T* object = new T();
            object->init(element);
            list.pushBack(object);
            object->release();
        }
        return list;
    }

protected:
    tovik::Value _value;
};

}  // namespace facebook
}  // namespace zamber
