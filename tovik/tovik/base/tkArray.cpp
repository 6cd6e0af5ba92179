/*
 * Free functions over the _tkArray record, whose storage comes from malloc, calloc and realloc.
 * Each pointer gets one retain when appended and one release when removed, and tkArrayFree
 * releases them all before freeing both blocks. The array grows by doubling, either when
 * tkArrayAppendObject finds it full or up front through tkArrayEnsureExtraCapacity. Removing from
 * the middle shifts the later pointers down with memmove, so the live elements always stay
 * contiguous from index 0.
 */
#include "tovik/base/tkArray.h"

#include <cstdlib>
#include <cstring>

#include "tovik/base/Ref.h"

namespace tovik {

namespace {
constexpr ssize_t kDefaultCapacity = 7;

// Reallocates the storage to newCapacity elements; on failure the array is left as it was.
bool resize(_tkArray* array, ssize_t newCapacity) {
    // realloc writes into a temporary, so a failure leaves the old block and capacity untouched.
    // The byte size is newCapacity times the pointer size.
    void* grown = std::realloc(array->objects, static_cast<size_t>(newCapacity) * sizeof(Ref*));
    if (grown == nullptr) {
        return false;
    }
    array->objects = static_cast<Ref**>(grown);
    array->capacity = newCapacity;
    return true;
}
}  // namespace

_tkArray* tkArrayNew(ssize_t capacity) {
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    auto* array = static_cast<_tkArray*>(std::malloc(sizeof(_tkArray)));
    if (array == nullptr) {
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    // calloc zero-fills the slots, so any slot past count reads as null.
    array->objects = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (array->objects == nullptr) {
        // If the slots cannot be allocated, the record is freed too, so nothing leaks and the
        // caller gets null.
        std::free(array);
        return nullptr;
    }
    return array;
}

void tkArrayFree(_tkArray*& array) {
    if (array == nullptr) {
        return;
    }
    tkArrayRemoveAllObjects(array);
    std::free(array->objects);
    std::free(array);
    array = nullptr;
}

void tkArrayRemoveAllObjects(_tkArray* array) {
    if (array == nullptr) {
        return;
    }
    // Pops from the end. Each slot is nulled and the count lowered before that element is
    // released.
    while (array->count > 0) {
        --array->count;
        Ref* object = array->objects[array->count];
        array->objects[array->count] = nullptr;
        if (object) {
            object->release();
        }
    }
}

void tkArrayDoubleCapacity(_tkArray* array) {
    if (array == nullptr) {
        return;
    }
    // Doubling a capacity of 0 would leave it at 0, so an empty capacity restarts at 7.
    resize(array, array->capacity > 0 ? array->capacity * 2 : kDefaultCapacity);
}

void tkArrayEnsureExtraCapacity(_tkArray* array, ssize_t extra) {
    if (array == nullptr) {
        return;
    }
    // Example: with count 7, capacity 7 and extra 10, the loop goes 7, 14, 28 and reallocates
    // once, to 28. This call never shrinks the storage.
    ssize_t newCapacity = array->capacity > 0 ? array->capacity : kDefaultCapacity;
    while (newCapacity < array->count + extra) {
        newCapacity *= 2;
    }
    if (newCapacity != array->capacity) {
        resize(array, newCapacity);
    }
}

ssize_t tkArrayGetIndexOfObject(const _tkArray* array, const Ref* object) {
    if (array == nullptr) {
        return TK_INVALID_INDEX;
    }
    for (ssize_t i = 0; i < array->count; ++i) {
        // Compares pointer identity only, never object contents.
        if (array->objects[i] == object) {
            return i;
        }
    }
    return TK_INVALID_INDEX;
}

bool tkArrayContainsObject(const _tkArray* array, const Ref* object) {
    return tkArrayGetIndexOfObject(array, object) != TK_INVALID_INDEX;
}

void tkArrayAppendObject(_tkArray* array, Ref* object) {
    if (array == nullptr) {
        return;
    }
    // Appending past the capacity would write out of bounds; grow rather than trust the caller.
    if (array->count >= array->capacity) {
        tkArrayDoubleCapacity(array);
        // A failed resize leaves the capacity unchanged, and this test catches that case.
        if (array->count >= array->capacity) {
            return;  // out of memory: the object is not taken
        }
    }
    // A null pointer is stored as it is, with no retain.
    if (object) {
        object->retain();
    }
    array->objects[array->count++] = object;
}

void tkArrayRemoveObjectAtIndex(_tkArray* array, ssize_t index, bool releaseObject) {
    if (array == nullptr) {
        return;
    }
    if (index < 0 || index >= array->count) {
        return;
    }
    // The pointer is kept before the shift overwrites its slot. Example: with count 5 and index 1,
    // count becomes 4, three pointers move from slots 2..4 to 1..3, and slot 4 is nulled.
    Ref* object = array->objects[index];
    --array->count;
    std::memmove(&array->objects[index], &array->objects[index + 1],
                 static_cast<size_t>(array->count - index) * sizeof(Ref*));
    array->objects[array->count] = nullptr;
    // Release last: a destructor it triggers may look at the array.
    if (releaseObject && object) {
        object->release();
    }
}

}  // namespace tovik
