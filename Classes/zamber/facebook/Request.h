#pragma once
// One request to the social network's graph: a path, an HTTP method, parameters and a callback
// that hears an error flag (0 success, 1 failure) and the answer as a GraphObject (null on
// failure). A request is kept alive in the registry from execute() until its callback has run.

#include <cstdint>
#include <functional>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"
#include "tovik/base/Vector.h"
#include "zamber/facebook/RequestImpl.h"

namespace zamber {
namespace facebook {

class GraphObject;
class GraphScore;
class GraphUser;

class Request : public tovik::Ref {
public:
    enum Method : int32_t { GET = 0, POST = 1, DELETE = 2 };
    using Callback = std::function<void(int error, GraphObject* result)>;

    static void installPlatform(const RequestPlatform& platform);

    // "me", GET: the player's profile, as a GraphUser (null on failure).
    static Request* requestForMe(const std::function<void(int error, GraphUser* user)>& callback);
    // "me/score", GET: the player's scores (empty on failure).
    static Request* requestForMyScore(
        const std::function<void(int error, const tovik::Vector<GraphScore*>& scores)>& callback);
    // "me/scores", POST {"score": score}: succeeded is true when the server took it.
    static Request* requestForPostScore(long score, const std::function<void(int error, bool succeeded)>& callback);

    Request();
    explicit Request(const std::string& graphPath);
    ~Request() override;

    const std::string& getGraphPath() const { return _graphPath; }
    tovik::ValueMap& getParams() { return _params; }
    Method getMethod() const { return _method; }
    void setMethod(Method method) { _method = method; }
    const Callback& getCallback() const { return _callback; }
    void setCallback(const Callback& callback) { _callback = callback; }

    // Registers the request, makes its callback unregister it once run, and sends it; with no
    // platform to send it the callback hears the failure (1, null) at once.
    void execute();

    // Requests sent and not yet answered.
    static const tovik::Vector<Request*>& getRequests() { return _requests; }

private:
    static tovik::Vector<Request*> _requests;

    Method _method = GET;
    std::string _graphPath;
    tovik::ValueMap _params;
    Callback _callback;
    RequestImpl* _impl;
};

}  // namespace facebook
}  // namespace zamber
