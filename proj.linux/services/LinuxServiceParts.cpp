/*
 * Hands each platform-neutral service front a table of functions for its Linux implementation. The
 * tables hold factories that create implementation objects and static entry points for one-shot
 * calls. install is the only entry point. The anonymous-namespace factories turn constructors and
 * create calls into the plain functions the tables take.
 */
#include "services/LinuxServiceParts.h"

#include "ads/Ads.h"
#include "ads/AdsApple.h"
#include "gamecenter/GameCenter.h"
#include "gamecenter/GameCenterApple.h"
#include "zamber/utils/FileUtilsApple.h"
#include "zamber/facebook/RequestApple.h"
#include "zamber/facebook/SessionApple.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/twitter/TwitterApple.h"
#include "zamber/facebook/Request.h"
#include "zamber/facebook/Session.h"
#include "zamber/twitter/Twitter.h"
#include "zamber/utils/FileUtils.h"
#include "zamber/utils/StoreUtils.h"

namespace {

// Wraps the banner factory; the interstitial call goes into the same table directly as a static
// function.
Ads* createBanner(int type, const std::string& unitId) { return AdsApple::create(type, unitId); }

// Returns a new object on each call.
GameCenterImpl* createGameCenter() { return new GameCenterApple(); }

zamber::facebook::SessionImpl* createSession() { return new zamber::ios::SessionApple(); }

zamber::facebook::RequestImpl* createRequest() { return new zamber::ios::RequestApple(); }

}  // namespace

void LinuxServiceParts::install() {
    Ads::installPlatform({createBanner, AdsApple::showOrLoadInterstitial});
    GameCenter::installPlatform({GameCenterApple::start, createGameCenter});
    zamber::facebook::Session::installPlatform({zamber::ios::SessionApple::start, createSession});
    zamber::facebook::Request::installPlatform({createRequest});
    zamber::twitter::Twitter::installPlatform({zamber::ios::TwitterApple::tweet});
    // The braces fill the table positionally, so these four must stay in the order of the table's
    // fields.
    zamber::utils::StoreUtils::installPlatform({StoreUtilsApple::openStore, StoreUtilsApple::isAppInstalled,
                                                StoreUtilsApple::openApp, StoreUtilsApple::openInGameStore});
    zamber::utils::FileUtils::installPlatform({FileUtilsApple::getTemporaryPath});
}
