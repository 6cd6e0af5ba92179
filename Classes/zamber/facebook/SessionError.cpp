/*
 * Builds a login error as a map: create returns an autoreleased empty one, and each setter writes
 * one key through ValueSetter, with the user message under "message".
 */
#include "zamber/facebook/SessionError.h"

#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace facebook {

SessionError* SessionError::create() {
    auto* error = new SessionError();
    error->autorelease();
    return error;
}

void SessionError::setCode(int code) { utils::ValueSetter::set(_value, "code", code); }
void SessionError::setCategory(int category) { utils::ValueSetter::set(_value, "category", category); }
void SessionError::setShouldNotifyUser(bool shouldNotifyUser) {
    utils::ValueSetter::set(_value, "shouldNotifyUser", shouldNotifyUser);
}
void SessionError::setUserMessage(const std::string& message) { utils::ValueSetter::set(_value, "message", message); }

}  // namespace facebook
}  // namespace zamber
