#pragma once
// An owned byte buffer, as returned by file reads. The buffer comes from the system allocator
// (malloc), so a reader can fill one with malloc/realloc and hand it over with fastSet.

#include <sys/types.h>

namespace tovik {

class Data {
public:
    // A shared empty instance for reads that find nothing.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    // Takes over other's buffer and leaves it empty.
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(Data&& other) noexcept;
    Data& operator=(const Data&) = delete;

    // Replaces the content with a copy of size bytes; empty when size <= 0 or bytes is null.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a malloc'ed buffer without copying, freeing what was held before.
    void fastSet(unsigned char* bytes, ssize_t size);

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    void release();

    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace tovik
