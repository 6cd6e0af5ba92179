#pragma once
// The in-app page an entry without a store id opens over the overlay. There is no web engine
// here: the page records the request it shows and the loads it is asked to make, and its
// navigation filter sends links to the platform store into the store sheet instead. Closing it
// reveals the overlay again.

#include <string>

#include "views/PlatformView.h"
#include "zamber/StoreProductViewController.h"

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
    StoreProductViewController* getStoreSheet() const { return _storeSheet; }
    void productViewControllerDidFinish(StoreProductViewController* controller) override;

    // The store item id a store link names: the value of its first "&" piece's "=", percent-
    // unescaped; empty when that is not a decimal number.
    static std::string storeItemFromLink(const std::string& url);

private:
    explicit AdWebViewController(const ViewRect& frame) : PlatformView(frame) {}
    void presentAppStoreForID(const std::string& item, const std::string& url);

    std::string _request;
    std::string _loadedURL;
    bool _indicatorAnimating = false;
    bool _backEnabled = false;
    bool _nextEnabled = false;
    StoreProductViewController* _storeSheet = nullptr;  // owned while loading or shown
};
