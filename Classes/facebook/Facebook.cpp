/*
 * Keeps the one Facebook instance in a static; getInstance makes it lazily, and start makes it
 * once the session has started. Building it writes a placeholder profile under a reserved key, but
 * only when the store holds nothing there.
 */
#include "facebook/Facebook.h"

#include "zamber/data/Data.h"
#include "zamber/facebook/GraphUser.h"
#include "zamber/facebook/Session.h"

namespace {

// Both the store key of the placeholder and its user ID.
const std::string LocalUserKey = "__local_user__";

}  // namespace

Facebook* Facebook::_instance = nullptr;

void Facebook::start() {
    zamber::facebook::Session::start();
    getInstance();
}

Facebook* Facebook::getInstance() {
    if (!_instance) _instance = new Facebook();
    return _instance;
}

void Facebook::destroyInstance() {
    // Deleting a null pointer does nothing, so a call made with no instance only resets the
    // static.
    delete _instance;
    _instance = nullptr;
}

Facebook::Facebook() {
    // Stands in for the player until a login brings the real profile.
    if (_data->get(LocalUserKey).getType() == tovik::Value::Type::NONE) {
        zamber::facebook::GraphUser* user = zamber::facebook::GraphUser::create();
        user->set(zamber::facebook::GraphUser::NAME, std::string("Me"));
        user->set(zamber::facebook::GraphUser::ID, LocalUserKey);
        user->set(zamber::facebook::GraphUser::SCORE, 0L);
        user->set("faked", 1);
        _data->set(LocalUserKey, *user->getValue());
        _data->save();
    }
}

Facebook::~Facebook() = default;

void Facebook::purgeData() { __Facebook::purgeData(); }
