#pragma once
// Maps a type name to a function that creates an object of that type, for code outside the
// engine's static type system. Types register themselves through a static `TInfo` before main.

#include <string>
#include <unordered_map>

namespace tovik {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();

    struct TInfo {
        TInfo();
        // Stores both and registers itself with the shared factory, creating it on first use.
        TInfo(const std::string& type, Instance creator);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string _class;
        Instance _fun = nullptr;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    virtual ~ObjectFactory();

    // A name already registered keeps its first entry.
    void registerType(const TInfo& info);
    // The registration of a type name, or null.
    const TInfo* findType(const std::string& type) const;
    size_t getTypeCount() const { return _typeMap.size(); }

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TInfo> _typeMap;

    static ObjectFactory* _sharedFactory;
};

}  // namespace tovik
