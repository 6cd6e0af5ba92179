/*
 * Keeps the account list and the automatic answer in process-wide optionals. Each is filled from
 * the environment by the first read that finds it empty, or directly by its setter, and the
 * environment is not consulted again once it holds a value. answerOnceShown takes the answer
 * current when the sheet is shown and, unless it is Wait, posts the matching handler to the main
 * run loop instead of calling it at once.
 */
#include "zamber/twitter/ShareSheetSettings.h"

#include <cstdlib>
#include <optional>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RunLoop.h"

namespace {

std::optional<std::set<std::string>> s_accounts;
std::optional<ShareSheetSettings::Answer> s_answer;

const std::set<std::string>& accounts() {
    if (!s_accounts) {
        const char* configured = std::getenv("VANTREL_SHARE_ACCOUNTS");
        if (configured == nullptr) {
            s_accounts = std::set<std::string>{"twitter", "sinaweibo", "tencentweibo"};
        } else {
            s_accounts.emplace();
            std::string list = configured;
            size_t start = 0;
            // Splits on commas and skips empty pieces: "twitter,,sinaweibo," gives {twitter,
            // sinaweibo}, and "" gives an empty set, so no service has an account.
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                if (comma > start) s_accounts->insert(list.substr(start, comma - start));
                start = comma + 1;
            }
        }
    }
    return *s_accounts;
}

}  // namespace

bool ShareSheetSettings::hasAccount(const std::string& serviceType) { return accounts().count(serviceType) > 0; }

void ShareSheetSettings::setAccounts(std::set<std::string> serviceTypes) { s_accounts = std::move(serviceTypes); }

ShareSheetSettings::Answer ShareSheetSettings::answer() {
    if (!s_answer) {
        const std::string configured = std::getenv("VANTREL_SHARE_ANSWER") ? std::getenv("VANTREL_SHARE_ANSWER") : "";
        if (configured.empty() || configured == "send") {
            s_answer = Answer::Send;
        } else if (configured == "cancel") {
            s_answer = Answer::Cancel;
        } else if (configured == "wait") {
            s_answer = Answer::Wait;
        } else {
            tovik::platformLog("VANTREL_SHARE_ANSWER: unknown value \"%s\" (send, cancel or wait); send",
                               configured.c_str());
            s_answer = Answer::Send;
        }
    }
    return *s_answer;
}

void ShareSheetSettings::setAnswer(Answer answer) { s_answer = answer; }

void ShareSheetSettings::answerOnceShown(tovik::Ref* sheet, std::function<void()> send, std::function<void()> cancel) {
    const Answer chosen = answer();
    if (chosen == Answer::Wait) return;
    // The sheet is retained here and released only after the handler ran, so it outlives any
    // release in between; Wait returns before retaining, so there is nothing to release.
    sheet->retain();
    tovik::RunLoop::getMain()->post([sheet, chosen, send = std::move(send), cancel = std::move(cancel)] {
        if (chosen == Answer::Send) {
            send();
        } else {
            cancel();
        }
        sheet->release();
    });
}
