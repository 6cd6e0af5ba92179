/*
 * Holds the lazily created shared factory and its table from names to TInfo. Constructing a TInfo
 * with a name and a creator registers a copy of it, so a static TInfo fills the table before the
 * table is queried.
 */
#include "tovik/base/ObjectFactory.h"

namespace tovik {

ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo() = default;

ObjectFactory::TInfo::TInfo(const std::string& type, Instance creator) : _class(type), _fun(creator) {
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) = default;

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) = default;

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    if (_sharedFactory == nullptr) {
        _sharedFactory = new ObjectFactory();
    }
    return _sharedFactory;
}

void ObjectFactory::destroyInstance() {
    delete _sharedFactory;
    _sharedFactory = nullptr;
}

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

void ObjectFactory::registerType(const TInfo& info) { _typeMap.emplace(info._class, info); }

const ObjectFactory::TInfo* ObjectFactory::findType(const std::string& type) const {
    auto it = _typeMap.find(type);
    // Points into the table: later registrations leave it valid, but destroyInstance does not.
    return it == _typeMap.end() ? nullptr : &it->second;
}

}  // namespace tovik
