#include "promo/AdWebViewController.h"

#include "promo/PromotionFeed.h"
#include "views/PlatformViewController.h"
#include "zamber/StoreUtilsApple.h"
#include "zamber/URLOpener.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentUnescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

AdWebViewController* AdWebViewController::create(const ViewRect& frame) {
    auto* page = new AdWebViewController(frame);
    page->autorelease();
    return page;
}

AdWebViewController::~AdWebViewController() {
    if (_storeSheet) {
        _storeSheet->setDelegate(nullptr);
        _storeSheet->release();
    }
}

void AdWebViewController::displaySite() {
    if (shouldStartLoad(_request)) _loadedURL = _request;
}

std::string AdWebViewController::storeItemFromLink(const std::string& url) {
    const std::string firstPiece = url.substr(0, url.find('&'));
    const size_t equals = firstPiece.find('=');
    if (equals == std::string::npos) return "";
    const std::string value = percentUnescape(firstPiece.substr(equals + 1, firstPiece.find('=', equals + 1) - equals - 1));
    return PromotionFeed::isDigits(value, PromotionFeed::kMaxStoreIdDigits) ? value : "";
}

bool AdWebViewController::shouldStartLoad(const std::string& url) {
    _indicatorAnimating = true;
    const std::string& storeHost = StoreUtilsApple::getStoreHost();
    if (storeHost.empty() || url.find(storeHost) == std::string::npos) return true;
    const std::string item = storeItemFromLink(url);
    if (!item.empty()) presentAppStoreForID(item, url);
    return false;
}

void AdWebViewController::didFinishLoad(bool canGoBack, bool canGoForward) {
    _backEnabled = canGoBack;
    _nextEnabled = canGoForward;
    _indicatorAnimating = false;
}

void AdWebViewController::presentAppStoreForID(const std::string& item, const std::string& url) {
    if (_storeSheet) {
        _storeSheet->setDelegate(nullptr);
        _storeSheet->release();
    }
    _storeSheet = StoreProductViewController::create();
    _storeSheet->retain();
    _storeSheet->setDelegate(this);
    StoreProductViewController* sheet = _storeSheet;
    // The sheet never answers once it is gone, and it goes with this page.
    sheet->loadProductWithParameters(item, [this, sheet, url](bool loaded, const StoreError*) {
        if (!loaded) {
            _indicatorAnimating = false;
            URLOpener::getCurrent()->openURL(url);
            return;
        }
        if (PlatformViewController* presenter = PlatformViewController::getRoot()) {
            presenter->presentViewController(sheet, true);
        }
    });
}

void AdWebViewController::goBack() { removeFromSuperview(); }

void AdWebViewController::productViewControllerDidFinish(StoreProductViewController* /*controller*/) {
    if (PlatformViewController* presenter = PlatformViewController::getRoot()) presenter->dismissViewController(true);
    _indicatorAnimating = false;
}
