/*
 * Builds graph requests and sends them through the installed platform part. The three factories
 * set path, method and parameters, and wrap the caller's typed callback in one taking (error,
 * GraphObject*) that converts the result only on success. execute registers the request in
 * _requests and wraps the callback again so that running it removes the request. The platform part
 * then calls it, or execute calls it at once when there is no part.
 */
#include "zamber/facebook/Request.h"

#include "zamber/facebook/GraphScore.h"
#include "zamber/facebook/GraphUser.h"

namespace zamber {
namespace facebook {

namespace {

RequestPlatform s_platform;

// A request built before installPlatform has no platform part and fails in execute.
RequestImpl* createImpl() { return s_platform.create != nullptr ? s_platform.create() : nullptr; }

}  // namespace

tovik::Vector<Request*> Request::_requests;

void Request::installPlatform(const RequestPlatform& platform) { s_platform = platform; }

Request* Request::requestForMe(const std::function<void(int, GraphUser*)>& callback) {
    auto* request = new Request("me");
    if (callback) {
        request->_callback = [callback](int error, GraphObject* result) {
            // The caller gets a new GraphUser over a copy of the result's value on success, and
            // null otherwise.
            callback(error, error == 0 && result ? result->castTo<GraphUser>() : nullptr);
        };
    }
    request->autorelease();
    return request;
}

Request* Request::requestForMyScore(const std::function<void(int, const tovik::Vector<GraphScore*>&)>& callback) {
    auto* request = new Request("me/score");
    if (callback) {
        request->_callback = [callback](int error, GraphObject* result) {
            tovik::Vector<GraphScore*> scores;
            if (error == 0 && result) scores = result->getPropertyAsList<GraphScore>("data");
            callback(error, scores);
        };
    }
    request->autorelease();
    return request;
}

Request* Request::requestForPostScore(long score, const std::function<void(int, bool)>& callback) {
    auto* request = new Request("me/scores");
    request->_method = POST;
    // The score goes as decimal text, e.g. 1200 becomes "1200".
    request->_params["score"] = tovik::Value(std::to_string(score));
    if (callback) {
        request->_callback = [callback](int error, GraphObject*) { callback(error, error == 0); };
    }
    request->autorelease();
    return request;
}

Request::Request() : _impl(createImpl()) {}

Request::Request(const std::string& graphPath) : _graphPath(graphPath), _impl(createImpl()) {}

Request::~Request() { delete _impl; }

void Request::execute() {
    _requests.pushBack(this);
    Callback callerCallback = _callback;
    Request* self = this;
    // Calling execute twice wraps the callback twice and registers the request twice; each layer
    // of the wrapper erases one entry when it runs.
    _callback = [callerCallback, self](int error, GraphObject* result) {
        if (callerCallback) callerCallback(error, result);
        std::ptrdiff_t index = _requests.getIndex(self);
        if (index >= 0) _requests.erase(index);
    };
    if (_impl != nullptr) {
        _impl->execute(this);
    } else {
        // Kept alive while the callback unregisters it.
        retain();
        // Error 1 with a null result, so the typed callbacks see a null user, empty scores or
        // false.
        _callback(1, nullptr);
        release();
    }
}

}  // namespace facebook
}  // namespace zamber
