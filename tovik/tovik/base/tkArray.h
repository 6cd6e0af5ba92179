#pragma once
// A plain growable array of retained Ref pointers, behind the scheduler's timers and the action
// manager's actions. It lives in C-style records inside their hash tables, so it is a struct
// handled through free functions. Every element holds one reference.
//
// Storage grows by doubling. Hot paths call tkArrayEnsureExtraCapacity before appending so
// that appending itself never allocates.

#include <sys/types.h>

namespace tovik {

class Ref;

constexpr ssize_t TK_INVALID_INDEX = -1;

struct _tkArray {
    ssize_t count;
    ssize_t capacity;
    Ref** objects;
};

// A new empty array; a capacity of 0 (or less) means 7. Storage is zero-filled.
_tkArray* tkArrayNew(ssize_t capacity);
// Releases every element, frees the array and sets the caller's pointer to null. Null is ignored.
void tkArrayFree(_tkArray*& array);
// Releases the elements from the last to the first; the count drops before each release, so an
// element's destructor sees the array without it.
void tkArrayRemoveAllObjects(_tkArray* array);
void tkArrayDoubleCapacity(_tkArray* array);
// Doubles the capacity until count + extra fits.
void tkArrayEnsureExtraCapacity(_tkArray* array, ssize_t extra);
// The index of the first element equal to object, or TK_INVALID_INDEX.
ssize_t tkArrayGetIndexOfObject(const _tkArray* array, const Ref* object);
bool tkArrayContainsObject(const _tkArray* array, const Ref* object);
// Retains and appends. A full array grows first, though callers are expected to ensure room.
void tkArrayAppendObject(_tkArray* array, Ref* object);
// Removes the element at index, releasing it when asked to; later elements move down one.
// An index out of range does nothing.
void tkArrayRemoveObjectAtIndex(_tkArray* array, ssize_t index, bool releaseObject = true);

}  // namespace tovik
