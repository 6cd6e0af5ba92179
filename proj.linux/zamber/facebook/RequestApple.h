#pragma once
// The platform part of a graph request: sends it through the social SDK (SocialSDK.h) and turns
// the answer into the request's callback arguments: 0 and the result map as a GraphObject, or
// 1 and null (the SDK's error details are dropped).

#include "zamber/facebook/RequestImpl.h"

namespace zamber {
namespace ios {

class RequestApple : public facebook::RequestImpl {
public:
    void execute(facebook::Request* request) override;
};

}  // namespace ios
}  // namespace zamber
