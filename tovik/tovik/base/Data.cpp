/*
 * Implements the owned byte buffer. A copy gets its own malloc'ed block, a move hands the pointer
 * over and leaves the source empty, and release frees with free, so fastSet can only take buffers
 * from malloc or realloc. Every path that ends with no buffer also sets the size to zero, so
 * isNull agrees with both fields.
 */
#include "tovik/base/Data.h"

#include <cstdlib>
#include <cstring>

namespace tovik {

const Data Data::Null;

// Starts empty from the member initializers, so the release inside copy frees nothing.
Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() { release(); }

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        release();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    // Allocate and copy before freeing: bytes may point into the buffer held now.
    unsigned char* fresh = nullptr;
    if (bytes != nullptr && size > 0) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (fresh == nullptr) {
            size = 0;
        } else {
            std::memcpy(fresh, bytes, static_cast<size_t>(size));
        }
    }
    release();
    _bytes = fresh;
    _size = fresh ? size : 0;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Taking the buffer already held only updates the size; releasing first would free the memory
    // being handed over.
    if (bytes == _bytes) {
        _size = bytes ? size : 0;
        return;
    }
    release();
    _bytes = bytes;
    _size = bytes ? size : 0;
}

void Data::release() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace tovik
