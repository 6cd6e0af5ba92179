#pragma once
// A login error as the session reports it: a map with "code" and "category" (integers),
// "shouldNotifyUser" (boolean) and, when the SDK has a text for the user, "message".

#include <string>

#include "zamber/facebook/GraphObject.h"

namespace zamber {
namespace facebook {

class SessionError : public GraphObject {
public:
    // A new error with an empty map (autoreleased).
    static SessionError* create();

    void setCode(int code);
    void setCategory(int category);
    void setShouldNotifyUser(bool shouldNotifyUser);
    void setUserMessage(const std::string& message);
};

}  // namespace facebook
}  // namespace zamber
