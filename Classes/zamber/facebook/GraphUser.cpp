/*
 * Defines the map keys a graph user is read and written by, and create, which returns an
 * autoreleased user holding the empty map that GraphObject starts with.
 */
#include "zamber/facebook/GraphUser.h"

namespace zamber {
namespace facebook {

const std::string GraphUser::ID = "id";
const std::string GraphUser::NAME = "name";
const std::string GraphUser::FIRST_NAME = "first_name";
const std::string GraphUser::LAST_NAME = "last_name";
const std::string GraphUser::SCORE = "score";
const std::string GraphUser::INSTALLED = "installed";

GraphUser* GraphUser::create() {
    auto* user = new GraphUser();
    user->autorelease();
    return user;
}

}  // namespace facebook
}  // namespace zamber
