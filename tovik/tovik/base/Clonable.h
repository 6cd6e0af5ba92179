#pragma once
// The interface of objects that can make an unshared copy of themselves: actions, animations
// and their frames. The copy comes back autoreleased, built from the object's creation
// parameters and not from any state it reached while in use.

namespace tovik {

class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Clonable* clone() const = 0;
};

}  // namespace tovik
