#include "gamecenter/LeaderboardViewController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "gamecenter/LeaderboardStore.h"

namespace {

// Set by setUnavailable or read once from the environment; after that the environment is not
// consulted again.
std::optional<bool> s_unavailable;

constexpr std::time_t kDay = 24 * 60 * 60;

}  // namespace

LeaderboardViewController* LeaderboardViewController::create() {
    if (isUnavailable()) return nullptr;
    auto* controller = new LeaderboardViewController();
    controller->autorelease();
    return controller;
}

void LeaderboardViewController::setUnavailable(bool unavailable) { s_unavailable = unavailable; }

bool LeaderboardViewController::isUnavailable() {
    if (!s_unavailable) {
        const char* value = std::getenv("VANTREL_GAMECENTER_LEADERBOARD");
        s_unavailable = value != nullptr && std::strcmp(value, "unavailable") == 0;
    }
    return *s_unavailable;
}

const std::vector<LeaderboardViewController::Row>& LeaderboardViewController::rows() const {
    if (_rowsLoaded) return _rows;
    _rowsLoaded = true;
    _rows.clear();
    std::optional<std::time_t> since;
    // Example: with now = 1,000,000, today gives since = 913,600. A report dated 913,600 is
    // dropped because the test is <=, and one dated 913,601 is kept. All time leaves since empty,
    // so every report is kept.
    if (_timeScope == TimeScopeToday) since = LeaderboardStore::now() - kDay;
    if (_timeScope == TimeScopeWeek) since = LeaderboardStore::now() - 7 * kDay;

    const std::vector<std::string> ids =
        _category.empty() ? LeaderboardStore::leaderboardIds() : std::vector<std::string>{_category};
    for (const std::string& id : ids) {
        for (const LeaderboardStore::Entry& entry : LeaderboardStore::scores(id)) {
            if (since && entry.date <= *since) continue;
            _rows.push_back(Row{id, entry.score, entry.date});
        }
    }
    // Best score first, newest first among equal scores. For example (50, t=10), (70, t=5), (50,
    // t=20) sorts to 70, then 50@20, then 50@10. stable_sort keeps store order for rows equal in
    // both score and date.
    std::stable_sort(_rows.begin(), _rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.date > b.date;
    });
    return _rows;
}

void LeaderboardViewController::done() {
    // Without a delegate, Done does nothing: the controller never dismisses itself.
    if (_delegate != nullptr) _delegate->gameCenterViewControllerDidFinish(this);
}

PlatformView* LeaderboardViewController::makeView(double width, double height) {
    PlatformView* panel = PlatformView::create({0, 0, width, height});
    panel->setBackgroundColor({0.93f, 0.94f, 0.96f, 1});
    panel->setBlocksTouches(true);

    PlatformView* bar = PlatformView::create({0, 0, width, kBarHeight});
    bar->setBackgroundColor({0.2f, 0.22f, 0.3f, 1});
    bar->setText(_category.empty() ? "Leaderboards" : "Leaderboard", 18, {1, 1, 1, 1});
    panel->addSubview(bar);
    PlatformView* doneButton =
        PlatformView::create({width - kDoneButtonFrame.width - 8, kDoneButtonFrame.y, kDoneButtonFrame.width,
                              kDoneButtonFrame.height});
    doneButton->setBackgroundColor({0.0f, 0.48f, 1.0f, 1});
    doneButton->setText("Done", 15, {1, 1, 1, 1});
    doneButton->setTapHandler([this] { done(); });
    bar->addSubview(doneButton);

    const std::vector<Row>& shown = rows();
    double y = kBarHeight + 8;
    int rank = 0;
    for (const Row& row : shown) {
        // For height 200, rows start at y = 60, 94, 128 and 162. The fifth would end at 196 + 34 =
        // 230, past 200, so it stops at four.
        if (y + kRowHeight > height) break;
        PlatformView* line = PlatformView::create({8, y, width - 16, kRowHeight - 4});
        // The color is chosen before rank is incremented, so the first, third and later
        // odd-numbered lines are white. The displayed ranks start at 1.
        line->setBackgroundColor(rank % 2 == 0 ? ViewColor{1, 1, 1, 1} : ViewColor{0.97f, 0.97f, 0.99f, 1});
        line->setText(std::to_string(++rank) + ".   " + std::to_string(row.score), 16, {0.1f, 0.1f, 0.15f, 1});
        panel->addSubview(line);
        y += kRowHeight;
    }
    // The message appears only when there are no rows at all. If rows exist but none fit, the
    // panel shows neither rows nor the message.
    if (shown.empty()) {
        PlatformView* none = PlatformView::create({0, kBarHeight, width, 60});
        none->setText("No scores yet", 16, {0.4f, 0.4f, 0.45f, 1});
        panel->addSubview(none);
    }
    return panel;
}
