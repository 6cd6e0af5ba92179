#pragma once
// The social layer above the session: owns the store "facebook.plist" (the player's profile,
// the profiles seen, a score waiting to be posted), follows login changes (fetches and keeps
// the player's profile on login, forgets it on logout) and posts scores through the graph.

#include <cstdint>
#include <memory>
#include <string>

namespace zamber {
namespace data {
class Data;
}
namespace facebook {

class GraphUser;
class Session;
class SessionError;

// Store keys.
extern const std::string FacebookDataProfilesKey;  // "__profiles__": profiles by user id
extern const std::string FacebookDataUserIDKey;    // "__user_id__": the logged-in user's id
extern const std::string AppRequestsDataTypeKey;   // "_t"

// Custom events. Only the first is dispatched, after every login status change.
extern const std::string FacebookLoginStatusChangedNotification;
extern const std::string FacebookFetchUserDetailDidFinishNotification;
extern const std::string FacebookFetchFriendsDidFinishNotification;
extern const std::string FacebookFetchScoresDidFinishNotification;
extern const std::string FacebookFetchRequestsDidFinishNotification;
extern const std::string FacebookRequestsDidChangeNotification;
extern const std::string PhotoLoaderLoadedNotification;

class __Facebook {
public:
    enum LoginStatus : int32_t { LoginStatusNone = 0, NotLoggedIn = 1, FetchingUserDetail = 2, LoggedIn = 3 };

    // Opens the store in the documents directory and follows the active session.
    __Facebook();
    // Records the score as waiting, then posts it unless the server already has one as high.
    virtual void postScore(long score);
    virtual ~__Facebook();
    __Facebook(const __Facebook&) = delete;
    __Facebook& operator=(const __Facebook&) = delete;
    // Forgets the logged-in user and the profiles, and saves.
    virtual void purgeData();

    LoginStatus getLoginStatus() const { return _loginStatus; }
    data::Data* getData() const { return _data; }

protected:
    void sessionStatusCallback(Session* session, SessionError* error);
    // Keeps the user's profile (with the score already stored for them, when not zero) and makes
    // them the logged-in user. False, storing nothing, for a user without a usable id.
    bool saveUserDetail(GraphUser* user);
    void doPostScore(long score);

    LoginStatus _loginStatus = LoginStatusNone;
    data::Data* _data;
    int32_t _reserved = 0;

private:
    // Answers that arrive after this object is gone find the token expired and do nothing.
    std::shared_ptr<__Facebook*> _aliveToken;
};

}  // namespace facebook
}  // namespace zamber
