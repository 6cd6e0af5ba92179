#pragma once
// How the stand-in share sheets behave, since no player sits in front of them in tests and
// headless runs:
//  - the services with an account on the device (a compose sheet is offered only for those):
//    VANTREL_SHARE_ACCOUNTS, a comma-separated list of "twitter", "sinaweibo" and
//    "tencentweibo" ("" for none); all three when the variable is not set;
//  - the player's answer once a sheet is on screen: VANTREL_SHARE_ANSWER, "send" (the default:
//    the sheet delivers to the ShareOutbox), "cancel", or "wait" (nothing until send() or
//    cancel() is called on the sheet).
// Tests set both directly; a setting made here wins over the environment.

#include <functional>
#include <set>
#include <string>

#include "tovik/base/Ref.h"

class ShareSheetSettings {
public:
    enum class Answer { Send, Cancel, Wait };

    static bool hasAccount(const std::string& serviceType);
    static void setAccounts(std::set<std::string> serviceTypes);

    static Answer answer();
    static void setAnswer(Answer answer);

    // What a sheet does once on screen: with an automatic answer set, runs `send` or `cancel`
    // on the main queue, keeping `sheet` alive until it ran, whoever else lets go of it.
    static void answerOnceShown(tovik::Ref* sheet, std::function<void()> send, std::function<void()> cancel);
};
