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

// What the platform gives the requests, installed by the shell before the launch (tests install
// theirs): `create` makes the part each request keeps (deleted with the request). Without it a
// request is answered at once as failed.
struct RequestPlatform {
    RequestImpl* (*create)() = nullptr;
};

}  // namespace facebook
}  // namespace zamber
