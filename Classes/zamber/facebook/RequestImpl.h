#pragma once
// The platform part of a graph request: sends it and calls its callback when the answer comes.

namespace zamber {
namespace facebook {

class Request;

class RequestImpl {
public:
    virtual ~RequestImpl() = default;
    virtual void execute(Request* request) = 0;
};

}  // namespace facebook
}  // namespace zamber
