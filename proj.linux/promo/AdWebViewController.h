#pragma once
// The in-app page an entry without a store id opens over the overlay. No web engine is drawn
// over the game here: the page hands each address it loads to the user's browser (the installed
// URLOpener, xdg-open) and shows, in its web view's place, what became of it: opening until the
// opener answers, then opened, or couldn't be opened and why (only the latest address's answer
// shows; the indicator stops when it opened, and keeps turning when it didn't). It keeps
// its own history of the addresses it opened, so the toolbar's arrows (pageBack, pageNext) open
// the previous or next one in the browser again, and its stop button closes the page. Its
// navigation filter sends links to the platform store into the store sheet instead. Closing it
// reveals the overlay again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/PlatformView.h"
#include "zamber/utils/StoreProductViewController.h"

class AdWebViewController : public PlatformView, public StoreProductViewControllerDelegate {
public:
    static constexpr double kToolbarHeight = 45;

    // Autoreleased.
    static AdWebViewController* create(const ViewRect& frame);
    ~AdWebViewController() override;

    void setRequest(const std::string& url) { _request = url; }
    const std::string& getRequest() const { return _request; }
    // Starts loading the request.
    void displaySite();
    const std::string& getLoadedURL() const { return _loadedURL; }
    bool isIndicatorAnimating() const { return _indicatorAnimating; }
    bool isBackEnabled() const { return _backEnabled; }
    bool isNextEnabled() const { return _nextEnabled; }

    // The navigation filter: false when `url` is a store link, which opens the store sheet for
    // the item named in its first "&" piece instead (nothing opens when that is not a number).
    bool shouldStartLoad(const std::string& url);
    // The page finished loading: the arrows follow the history, the indicator stops.
    void didFinishLoad(bool canGoBack, bool canGoForward);

    // Removes the page at once.
    void goBack();
    // The toolbar's arrows: the previous or next address of the page's history opens again
    // (through the navigation filter); nothing happens at either end.
    void pageBack();
    void pageNext();
    // Lays the web view and the toolbar out again for `frame`.
    void changeSize(const ViewRect& frame);
    PlatformView* getWebView() const { return _theWebView; }
    // Inside the web view: why the address couldn't be opened, hidden otherwise.
    PlatformView* getFailureView() const { return _failureView; }
    PlatformView* getToolbar() const { return _toolbar; }
    PlatformView* getBackButton() const { return _backButton; }
    PlatformView* getNextButton() const { return _nextButton; }
    PlatformView* getStopButton() const { return _stopButton; }
    StoreProductViewController* getStoreSheet() const { return _storeSheet; }
    void productViewControllerDidFinish(StoreProductViewController* controller) override;

    // The store item id a store link names: the value of its first "&" piece's "=", percent-
    // unescaped; empty when that is not a decimal number.
    static std::string storeItemFromLink(const std::string& url);

private:
    explicit AdWebViewController(const ViewRect& frame);
    void presentAppStoreForID(const std::string& item, const std::string& url);
    // Opens `url` in the browser when the filter lets it; `record` adds it to the history.
    bool load(const std::string& url, bool record);
    // Hands `url` to the browser and shows what becomes of it; false when refused at once.
    bool openInBrowser(const std::string& url);
    void showState();

    enum class BrowserState { None, Opening, Opened, Failed };

    std::string _request;
    std::string _loadedURL;
    bool _indicatorAnimating = false;
    bool _backEnabled = false;
    bool _nextEnabled = false;
    StoreProductViewController* _storeSheet = nullptr;  // owned while loading or shown
    std::vector<std::string> _history;  // the addresses opened, oldest first
    size_t _current = 0;                // the one shown, when the history isn't empty
    BrowserState _browserState = BrowserState::None;
    std::string _browserFailure;  // why the latest address couldn't be opened
    uint64_t _opens = 0;          // counts the opens, so that only the latest one's answer shows
    // Answers come from the run loop, maybe after the page is gone: they hold this weakly.
    std::shared_ptr<char> _alive = std::make_shared<char>();
    PlatformView* _theWebView = nullptr;  // the views: owned through the subviews
    PlatformView* _failureView = nullptr;
    PlatformView* _toolbar = nullptr;
    PlatformView* _backButton = nullptr;
    PlatformView* _nextButton = nullptr;
    PlatformView* _stopButton = nullptr;
};
