/*
 * Sends a graph request's path, parameters and method through SocialGraph::start. When the answer
 * arrives on the main run loop, it calls the request's callback with 0 and a GraphObject built
 * from the result map, or with 1 and null on an error or a missing result. The request is retained
 * across the wait and released after its callback has run.
 */
#include "zamber/facebook/RequestApple.h"

#include "zamber/utils/Helper.h"
#include "zamber/facebook/SocialSDK.h"
#include "zamber/facebook/GraphObject.h"
#include "zamber/facebook/Request.h"

namespace zamber {
namespace ios {

namespace {

// Maps the request's method to the SDK's verb; any other value gives null, which
// SocialGraph::start treats as GET.
const char* httpMethod(facebook::Request::Method method) {
    switch (method) {
        case facebook::Request::GET:
            return "GET";
        case facebook::Request::POST:
            return "POST";
        case facebook::Request::DELETE:
            return "DELETE";
        default:
            return nullptr;
    }
}

}  // namespace

void RequestApple::execute(facebook::Request* request) {
    if (!request) return;
    // The request stays alive until its answer has been delivered.
    request->retain();
    SocialGraph::start(request->getGraphPath(), Helper::valueMap2nsDictionary(request->getParams()),
                       httpMethod(request->getMethod()),
                       [request](const tovik::PropertyListObject* result, const SocialError* error) {
                           // A copy: the callback may unregister, and so free, the request.
                           facebook::Request::Callback callback = request->getCallback();
                           if (callback) {
                               if (!error && result) {
                                   tovik::ValueMap map;
                                   Helper::nsDictionary2ValueMap(*result, map);
                                   callback(0, facebook::GraphObject::create(tovik::Value(map)));
                               } else {
                                   callback(1, nullptr);
                               }
                           }
                           // Balances the retain made before the send, and runs whether or not a
                           // callback was set.
                           request->release();
                       });
}

}  // namespace ios
}  // namespace zamber
