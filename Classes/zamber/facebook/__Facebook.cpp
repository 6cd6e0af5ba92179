/*
 * Drives the player's social data. The constructor opens the facebook.plist store and attaches
 * sessionStatusCallback to the active session, and the destructor detaches it. On each status
 * change the login status is recomputed, the profile is fetched when no user id is stored, and the
 * store is purged once the session is closed. postScore marks a score as dirty and posts it only
 * when the server has none as high. Answers reach the object only through weak copies of
 * _aliveToken.
 */
#include "zamber/facebook/__Facebook.h"

#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/Log.h"
#include "zamber/data/Data.h"
#include "zamber/facebook/GraphScore.h"
#include "zamber/facebook/GraphUser.h"
#include "zamber/facebook/Request.h"
#include "zamber/facebook/Session.h"
#include "zamber/utils/FileUtils.h"
#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace facebook {

const std::string FacebookDataProfilesKey = "__profiles__";
const std::string FacebookDataUserIDKey = "__user_id__";
const std::string AppRequestsDataTypeKey = "_t";

const std::string FacebookLoginStatusChangedNotification = "FacebookLoginStatusChangedNotification";
const std::string FacebookFetchUserDetailDidFinishNotification = "FacebookFetchUserDetailDidFinishNotification";
const std::string FacebookFetchFriendsDidFinishNotification = "FacebookFetchFriendsDidFinishNotification";
const std::string FacebookFetchScoresDidFinishNotification = "FacebookFetchScoresDidFinishNotification";
const std::string FacebookFetchRequestsDidFinishNotification = "FacebookFetchRequestsDidFinishNotification";
const std::string FacebookRequestsDidChangeNotification = "FacebookRequestsDidChangeNotification";
const std::string PhotoLoaderLoadedNotification = "PhotoLoaderLoadedNotification";

namespace {

const std::string DirtyScoreKey = "__dirty_score__";

}  // namespace

__Facebook::__Facebook()
    : _data(new data::Data(tovik::ValueMap(), utils::FileUtils::getDocumentPath("facebook.plist"))),
      _aliveToken(std::make_shared<__Facebook*>(this)) {
    // Only a session that exists at construction is followed; a mirror created later by
    // initActiveSession gets no callback from here.
    if (Session* session = Session::getActiveSession()) {
        session->setStatusCallback(
            [this](Session* changed, SessionError* error) { sessionStatusCallback(changed, error); });
    }
}

__Facebook::~__Facebook() {
    if (Session* session = Session::getActiveSession()) session->setStatusCallback(nullptr);
    _data->release();
}

void __Facebook::sessionStatusCallback(Session* session, SessionError* /*error*/) {
    if (session->isOpened()) {
        if (_data->getString(FacebookDataUserIDKey).empty()) {
            // The status stays FetchingUserDetail if the fetch fails or the profile has no usable
            // id; only a stored profile moves it to LoggedIn.
            _loginStatus = FetchingUserDetail;
            std::weak_ptr<__Facebook*> alive = _aliveToken;
            Request::requestForMe([alive](int error, GraphUser* user) {
                auto self = alive.lock();
                if (!self || error != 0 || !user) return;
                if ((*self)->saveUserDetail(user)) (*self)->_loginStatus = LoggedIn;
            })->execute();
        } else {
            _loginStatus = LoggedIn;
        }
    } else {
        _loginStatus = NotLoggedIn;
    }
    // A closed session has already set NotLoggedIn above; purging keeps a later login from reusing
    // the old user id.
    if (session->isClosed()) purgeData();
    // Dispatched whether or not the profile fetch has answered; turning LoggedIn in the fetch's
    // callback sends no further event.
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(FacebookLoginStatusChangedNotification);
}

bool __Facebook::saveUserDetail(GraphUser* user) {
    tovik::Value profile = *user->getValue();
    const std::string id = utils::ValueGetter::getString(profile, GraphUser::ID);
    // The id becomes one key of a key path: an empty one or one with a separator would land
    // the profile somewhere else.
    if (id.empty() || id.find('/') != std::string::npos) {
        tovik::log("social: profile without a usable id not stored");
        return false;
    }
    const std::string profilePath = FacebookDataProfilesKey + "/" + id;
    long storedScore = _data->getLong(profilePath + "/" + GraphUser::SCORE);
    // A score kept for this id, e.g. 1500, is carried into the fresh profile; with a stored 0 or
    // none, the profile's score field stays as fetched.
    if (storedScore != 0) utils::ValueSetter::set(profile, GraphUser::SCORE, storedScore);
    utils::ValueSetter::set(profile, GraphUser::INSTALLED, true);
    _data->set(profilePath, profile);
    _data->set(FacebookDataUserIDKey, id);
    _data->save();
    return true;
}

void __Facebook::purgeData() {
    _data->clear(FacebookDataProfilesKey);
    _data->clear(FacebookDataUserIDKey);
    _data->save();
}

void __Facebook::postScore(long score) {
    _data->set(DirtyScoreKey, score);
    std::weak_ptr<__Facebook*> alive = _aliveToken;
    Request::requestForMyScore([alive, score](int error, const tovik::Vector<GraphScore*>& scores) {
        auto self = alive.lock();
        if (!self || error != 0) return;
        // Only the first entry is compared: a server score of 900 against 1000 leads to a post,
        // while 1000 or more just clears the dirty mark. Empty scores also lead to a post, and a
        // failed read leaves the mark.
        if (!scores.empty() && scores.at(0)->getScore() >= score) {
            (*self)->_data->clear(DirtyScoreKey);
        } else {
            (*self)->doPostScore(score);
        }
    })->execute();
}

void __Facebook::doPostScore(long score) {
    std::weak_ptr<__Facebook*> alive = _aliveToken;
    Request::requestForPostScore(score, [alive](int, bool succeeded) {
        auto self = alive.lock();
        // A failed post leaves the dirty score in the store; nothing here retries it.
        if (self && succeeded) (*self)->_data->clear(DirtyScoreKey);
    })->execute();
}

}  // namespace facebook
}  // namespace zamber
