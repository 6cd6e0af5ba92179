#pragma once
// The identifiers the game hands to the services: its store page, the other application it
// promotes, its leaderboard and its advertising units.

namespace game_ids {

// This game's page in the store (the rate button and the share text's link).
inline constexpr const char* kStoreId = "1007364521";
// The other application of the same maker: its URL scheme and its store page.
inline constexpr const char* kOtherAppScheme = "quenlaris://";
inline constexpr const char* kOtherAppStoreId = "966412870";
inline constexpr const char* kLeaderboard = "Vantrel.Scores";
inline constexpr const char* kBannerUnit = "vantrel-banner-main";
inline constexpr const char* kInterstitialUnit = "vantrel-interstitial-main";

// The platform's number for the back key (Escape in the window).
inline constexpr int kBackKey = 6;

}  // namespace game_ids
