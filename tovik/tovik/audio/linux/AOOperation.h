#pragma once
// One piece of work for an AOOperationQueue: `main` runs once, on the queue's thread.

namespace tovik {

class AOOperation {
public:
    virtual ~AOOperation() = default;
    virtual void main() = 0;
};

}  // namespace tovik
