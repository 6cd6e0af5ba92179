#pragma once
// A pool of pending releases: each entry stands for one reference the pool gives back on clear().
// The main loop clears the current pool after every frame.

#include <string>
#include <vector>

namespace tovik {

class Ref;

class AutoreleasePool {
public:
    // Pushes itself onto the PoolManager's stack.
    explicit AutoreleasePool(const std::string& name);
    // Clears, then pops itself off the manager's stack (it is expected to be the top).
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Appends without retaining; the same object may appear once per autorelease.
    void addObject(Ref* object);
    // Releases every entry once, first added first. Objects autoreleased while the clear runs
    // (by destructors it triggers) are kept for the next clear, never lost.
    void clear();

    bool contains(const Ref* object) const;
    size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::vector<Ref*> _releasing;  // the entries being released by an ongoing clear()
    std::string _name;
    bool _isClearing = false;
};

}  // namespace tovik
