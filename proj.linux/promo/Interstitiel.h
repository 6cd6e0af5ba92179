#pragma once
// The cross-promotion overlay (see PromotionFeed.h for how the pieces meet). Created once at
// launch by the root view controller, which becomes its delegate and keeps one reference. A
// thread of its own fetches the feed from the promotion server, chooses at most one entry,
// counts the display in the user defaults and downloads the entry's image; the views are then
// built on the main run loop and the delegate hears `interstitielDidLoad`, puts the overlay on
// screen and announces it. When nothing qualifies (no server configured, a failed fetch, no
// entry) the delegate hears nothing. The fetching thread holds a reference until it is done; it
// is a BackgroundThread, so quitting stops it mid-download and joins it before the run loop it
// reports to goes away.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tovik/base/BackgroundThread.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "views/PlatformView.h"
#include "zamber/utils/StoreProductViewController.h"

namespace tovik {
class Image;
class StandardUserDefaults;
}

class Interstitiel;
class AdWebViewController;

class InterstitielDelegate {
public:
    virtual ~InterstitielDelegate() = default;
    virtual void interstitielDidLoad(Interstitiel* interstitiel) = 0;
};

class Interstitiel : public PlatformView, public StoreProductViewControllerDelegate {
public:
    static constexpr const char* kPhoneFeedPath = "/iphone/pushnotification/interstitiel/interstitiel.xml?app=";
    static constexpr const char* kTabletFeedPath = "/iphone/pushnotification/interstitiel/interstitiel_ipad.xml?app=";
    static constexpr const char* kAppName = "vantrel";
    // The environment variable naming the promotion server, e.g. "https://promo.example.com".
    static constexpr const char* kServerEnvironmentVariable = "VANTREL_PROMOTION_SERVER";
    // "validate.png" and "close.png" are 48 pixels square, 24 points at the content scale of 2.
    static constexpr double kButtonImagePoints = 24;
    static constexpr double kInset = 5;
    // The overlay fades in and out over kFadeSeconds, the in-app page in over kPageFadeSeconds,
    // both at an even pace.
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kPageFadeSeconds = 0.3;
    static constexpr size_t kMaxFeedBytes = 256 * 1024;
    static constexpr size_t kMaxImageBytes = 4 * 1024 * 1024;

    enum class ButtonAction { None, OpenAd, GoBack };

    // Starts fetching on a new thread. Autoreleased. Main thread only.
    static Interstitiel* create(const ViewRect& frame);
    ~Interstitiel() override;

    void setDelegate(InterstitielDelegate* delegate) { _delegate = delegate; }
    InterstitielDelegate* getDelegate() const { return _delegate; }

    // Fetches and chooses again on a new thread, as at creation; nothing while a fetch runs.
    void createAd();
    // Once an entry has been chosen: downloads its picture again on a new thread and shows the
    // overlay anew, its views replacing the ones before, the delegate told again. Returns
    // whether an entry has been chosen.
    bool hasAd();
    // Gives the overlay `frame` and lays its views out again for it (the page's too).
    void updateView(const ViewRect& frame);

    // True once an entry has been chosen.
    bool isOpenAd() const { return _openAd.load(); }
    // True once the fetching thread has finished, whatever it found.
    bool isFetchFinished() const { return _fetchFinished.load(); }
    // The chosen entry, as stored ("Id", "Repeat", "Link", "Itunesid", "Image", "Display").
    // Main thread, after the report.
    const tovik::PropertyListObject::Dictionary& getAdDico() const { return _adDico; }

    // The views, built when the entry has been chosen; null before.
    PlatformView* getGeneralView() const { return _generalView; }
    PlatformView* getBackgroundView() const { return _bgdview; }
    PlatformView* getAdButton() const { return _adButton; }
    PlatformView* getValidateImage() const { return _imgValidate; }
    PlatformView* getCloseButton() const { return _closeButton; }
    PlatformView* getLoadingAlert() const { return _loadingAlert; }
    bool isLoadingAlertAnimating() const { return _loadingAlertAnimating; }
    ButtonAction getAdButtonAction() const { return _adButtonAction; }
    // The downloaded image's size in pixels (0 x 0 when none could be decoded) and the scale
    // it is shown at.
    int getImagePixelWidth() const { return _imagePixelWidth; }
    int getImagePixelHeight() const { return _imagePixelHeight; }
    double getImageScale() const { return _imageScale; }
    AdWebViewController* getWebPage() const { return _webPage; }

    // The player taps the promotion image / the close button.
    void tapAdButton();
    void tapCloseButton() { goBack(); }
    // Opens the promotion: the store sheet for an entry with a store id, the in-app page
    // otherwise.
    void openAd();
    // Fades the overlay out, then removes it.
    void goBack();
    void removeAd();
    // The controller the overlay's sheets are presented from: the root view controller.
    PlatformViewController* viewController() const;

    void productViewControllerDidFinish(StoreProductViewController* controller) override;

    // The promotion server's address: the one set, or the environment variable's. Empty means
    // no server, which counts as no network.
    static std::string getServerAddress();
    static void setServerAddress(const std::string& address);
    static std::string feedURL(const std::string& server, bool tablet);

    // Chooses the entry to show from the feed, counting its display in `defaults` (and saving
    // them): the first stored entry still under its Repeat count, or the first new entry with
    // a link whose application `canOpenURL` says is not installed. Nothing when none qualifies.
    static std::optional<tovik::PropertyListObject::Dictionary> chooseEntry(
        const std::string& feedText, tovik::StandardUserDefaults& defaults,
        const std::function<bool(const std::string& url)>& canOpenURL);
    static std::string defaultsKey(const std::string& id) { return "ad_" + id; }

    // Fades `view`'s alpha to `alpha` over `seconds` at an even pace, keeping it alive until
    // `done` has run, or until the fade's timer is dropped unfired (RunLoop::cancelAllTimers).
    static void fadeView(PlatformView* view, float alpha, double seconds, std::function<void()> done = {});

private:
    Interstitiel(const ViewRect& frame);

    // Starts `work` on a new thread in `slot`, holding a reference for it; false while the
    // slot's thread still runs.
    bool startThread(std::unique_ptr<tovik::BackgroundThread>& slot, const char* name,
                     tovik::BackgroundThread::Work work);
    void createAdBkg(const std::atomic<bool>& stopRequested);
    // Downloads `entry`'s picture, then has the main run loop take the entry and show it.
    void loadPictureAndDisplay(const std::atomic<bool>& stopRequested,
                               const tovik::PropertyListObject::Dictionary& entry);
    // Builds the views for the chosen entry and its image, on the main run loop.
    void displaySite(int imagePixelWidth, int imagePixelHeight, tovik::Image* picture);
    void layOutViews();
    void releaseViews();
    void startLoadingAlert();
    void stopLoadingAlert();

    InterstitielDelegate* _delegate = nullptr;  // not owned
    std::atomic<bool> _openAd{false};
    std::atomic<bool> _fetchFinished{false};
    std::unique_ptr<tovik::BackgroundThread> _fetchThread;
    std::unique_ptr<tovik::BackgroundThread> _displayThread;
    // Read on the main thread before the thread starts.
    std::string _feedURL;
    double _screenWidth = 0;
    bool _tablet = false;

    tovik::PropertyListObject::Dictionary _adDico;  // main thread only: handed over with the report
    PlatformView* _generalView = nullptr;  // the views: owned
    PlatformView* _bgdview = nullptr;
    PlatformView* _adButton = nullptr;
    PlatformView* _imgValidate = nullptr;
    PlatformView* _closeButton = nullptr;
    PlatformView* _loadingAlert = nullptr;
    bool _loadingAlertAnimating = false;
    ButtonAction _adButtonAction = ButtonAction::None;
    int _imagePixelWidth = 0;
    int _imagePixelHeight = 0;
    double _imageScale = 2.0;
    StoreProductViewController* _storeSheet = nullptr;  // owned while loading or shown
    AdWebViewController* _webPage = nullptr;  // owned: the last page opened
};
