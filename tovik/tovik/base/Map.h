#pragma once
// A hash map from keys to reference-counted objects that keeps each value alive: every value in
// it holds one reference, taken on insertion and given back on replacement, erase, clear or
// destruction. Iteration order is the hash map's and means nothing.

#include <unordered_map>
#include <utility>

#include "tovik/base/Ref.h"

namespace tovik {

template <class K, class V>
class Map {
public:
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    // A copy would share the values without retaining them.
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    ~Map() { clear(); }

    // Afterwards key maps to object and the map holds one reference to it. The new object is
    // retained before the old one is released, so re-inserting the stored object keeps it alive.
    // A null object is ignored.
    void insert(const K& key, V object) {
        if (object == nullptr) {
            return;
        }
        object->retain();
        auto [it, added] = _data.emplace(key, object);
        if (!added) {
            V previous = it->second;
            it->second = object;
            previous->release();
        }
    }

    // Releases the value under key and removes the entry; returns the number removed (0 or 1).
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        V object = it->second;
        _data.erase(it);
        object->release();
        return 1;
    }

    // Releases every value once and empties the map.
    void clear() {
        // Detached first: a release may destroy an object whose destructor touches this map.
        std::unordered_map<K, V> releasing;
        releasing.swap(_data);
        for (auto& entry : releasing) {
            entry.second->release();
        }
    }

    // The value under key, or null.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

private:
    std::unordered_map<K, V> _data;
};

}  // namespace tovik
