#pragma once
// A sequence of reference-counted objects that keeps each element alive: every element in it
// holds one reference, taken on insertion and given back on removal, clear or destruction.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "tovik/base/Ref.h"

namespace tovik {

template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    explicit Vector(std::ptrdiff_t capacity) { reserve(capacity); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            std::vector<T>().swap(_data);  // frees the storage before taking other's
            _data.swap(other._data);
        }
        return *this;
    }

    ~Vector() { clear(); }

    void reserve(std::ptrdiff_t capacity) {
        if (capacity > 0) {
            _data.reserve(static_cast<size_t>(capacity));
        }
    }

    // Appends and retains. A null object is ignored.
    void pushBack(T object) {
        if (object == nullptr) {
            return;
        }
        _data.push_back(object);
        object->retain();
    }

    // Releases the element at index and removes it; returns the position after it. An index
    // out of range changes nothing and returns end().
    iterator erase(std::ptrdiff_t index) {
        if (index < 0 || static_cast<size_t>(index) >= _data.size()) {
            return _data.end();
        }
        T object = _data[static_cast<size_t>(index)];
        auto next = _data.erase(_data.begin() + index);
        // Released after removal, so a destructor it triggers never sees a dangling element.
        object->release();
        return next;
    }

    // Releases every element once, first to last, then empties the sequence.
    void clear() {
        // Detached first: a release may destroy an object whose destructor touches this vector.
        std::vector<T> releasing;
        releasing.swap(_data);
        for (T object : releasing) {
            object->release();
        }
        releasing.clear();
        if (_data.empty()) {
            _data.swap(releasing);  // keep the capacity
        }
    }

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(_data.size()); }
    std::ptrdiff_t capacity() const { return static_cast<std::ptrdiff_t>(_data.capacity()); }
    bool empty() const { return _data.empty(); }

    // The element at index, or null when out of range.
    T at(std::ptrdiff_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= _data.size()) {
            return nullptr;
        }
        return _data[static_cast<size_t>(index)];
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    // The index of the first occurrence, or -1.
    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    bool contains(T object) const { return std::find(_data.begin(), _data.end(), object) != _data.end(); }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }

private:
    void retainAll() {
        for (T object : _data) {
            object->retain();
        }
    }

    std::vector<T> _data;
};

}  // namespace tovik
