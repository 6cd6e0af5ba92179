/*
 * Stands in for an embedded web page by handing each address to the system URL opener and showing,
 * in the web view's place, whether it is opening, opened or failed. Loads pass through
 * shouldStartLoad, which diverts store links to a store sheet; the rest go to openInBrowser and,
 * when recorded, into a private history that the toolbar arrows walk. Asynchronous answers are
 * filtered by an open counter and a weak liveness token, so stale or late replies change nothing.
 * showState redraws the arrows and status text from the fields, and paths that change them end by
 * calling it.
 */
#include "promo/AdWebViewController.h"

#include <algorithm>

#include "promo/PromotionFeed.h"
#include "tovik/platform/Image.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"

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
        // A '%' followed by two hex digits becomes one byte, so '12%33' gives '123'; a lone or
        // malformed '%' is copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A toolbar button showing a resource picture, or its text when the picture isn't there.
PlatformView* toolbarButton(const char* imageName, const char* fallbackText) {
    PlatformView* button = PlatformView::create({0, 0, 44, 44});
    auto* image = new tovik::Image();
    // A null name skips the file lookup, which is how the stop button gets its text.
    if (imageName != nullptr && image->initWithImageFile(imageName)) {
        PlatformView* picture = PlatformView::create({8, 8, 28, 28});
        picture->setImage(image);
        button->addSubview(picture);
    } else {
        button->setText(fallbackText, 18, {0.0f, 0.48f, 1.0f, 1});
    }
    // The local reference is given up in both branches, including when loading the file failed.
    image->release();
    return button;
}

}  // namespace

AdWebViewController::AdWebViewController(const ViewRect& frame) : PlatformView(frame) {
    setBackgroundColor({1, 1, 1, 1});
    setBlocksTouches(true);
    // Views start with empty frames; changeSize at the end of the constructor gives them their
    // real layout.
    _theWebView = PlatformView::create({});
    _theWebView->setBackgroundColor({0.96f, 0.96f, 0.97f, 1});
    addSubview(_theWebView);
    _failureView = PlatformView::create({});
    // The failure text is a subview of the web view, so it moves and hides with it.
    _theWebView->addSubview(_failureView);
    _toolbar = PlatformView::create({});
    _toolbar->setBackgroundColor({0.97f, 0.97f, 0.97f, 1});
    addSubview(_toolbar);
    _backButton = toolbarButton("up.png", "<");
    _backButton->setTapHandler([this] { pageBack(); });
    _toolbar->addSubview(_backButton);
    _nextButton = toolbarButton("down.png", ">");
    _nextButton->setTapHandler([this] { pageNext(); });
    _toolbar->addSubview(_nextButton);
    _stopButton = toolbarButton(nullptr, "X");
    _stopButton->setTapHandler([this] { goBack(); });
    _toolbar->addSubview(_stopButton);
    changeSize(frame);
    // Draws the initial state: both arrows dimmed, no status line, failure view hidden.
    showState();
}

void AdWebViewController::changeSize(const ViewRect& frame) {
    setFrame(frame);
    const double webHeight = std::max(0.0, frame.height - kToolbarHeight);
    _theWebView->setFrame({0, 0, frame.width, webHeight});
    // The failure's lines start a little above the middle, where the other states' one line is.
    const double margin = std::min(20.0, frame.width / 8);
    _failureView->setFrame({margin, webHeight * 0.4, std::max(0.0, frame.width - 2 * margin), webHeight * 0.6});
    _toolbar->setFrame({0, std::max(0.0, frame.height - kToolbarHeight), frame.width, kToolbarHeight});
    // Flexible spaces around the arrows, the stop button at the right end.
    const double button = 44;
    // Three equal gaps share what the three buttons leave: for 320 points, (320 - 132) / 3 ≈ 62.7,
    // putting back at 62.7, next at 169.3 and stop flush right at 276.
    const double space = std::max(0.0, (frame.width - 3 * button) / 3);
    _backButton->setFrame({space, 0, button, button});
    _nextButton->setFrame({2 * space + button, 0, button, button});
    _stopButton->setFrame({std::max(0.0, frame.width - button), 0, button, button});
}

void AdWebViewController::showState() {
    // Disabled arrows are only dimmed; their tap handlers still run, and pageBack and pageNext
    // check the history ends themselves.
    _backButton->setAlpha(_backEnabled ? 1.0f : 0.35f);
    _nextButton->setAlpha(_nextEnabled ? 1.0f : 0.35f);
    const ViewColor grey = {0.3f, 0.3f, 0.3f, 1};
    const char* line = _browserState == BrowserState::Opening ? "Opening in your browser..."
                       : _browserState == BrowserState::Opened ? "Opened in your browser"
                                                                : "";
    _theWebView->setText(line, 15, grey);
    const bool failed = _browserState == BrowserState::Failed;
    // The reason from the opener's answer is appended as it came.
    _failureView->setWrappedText(failed ? "Couldn't open it in your browser: " + _browserFailure : "", 15, grey);
    _failureView->setHidden(!failed);
}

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

void AdWebViewController::displaySite() { load(_request, true); }

bool AdWebViewController::load(const std::string& url, bool record) {
    // Store links and anything else the filter refuses leave the history and the arrows untouched.
    if (!shouldStartLoad(url)) return false;
    // A refused load leaves the indicator turning, and its answer says why.
    if (!openInBrowser(url)) return false;
    if (record) {
        // Drops the forward entries as a browser does: history a, b, c at position 0 becomes a, d
        // after loading d. The empty check stops resize(1) from inserting a blank entry on the
        // first load.
        if (!_history.empty()) _history.resize(_current + 1);
        _history.push_back(url);
        _current = _history.size() - 1;
    }
    _loadedURL = url;
    // The arrows follow the history at once; a successful answer later sets them again through
    // didFinishLoad.
    _backEnabled = _current > 0;
    _nextEnabled = _current + 1 < _history.size();
    showState();
    return true;
}

bool AdWebViewController::openInBrowser(const std::string& url) {
    // Each open gets a new number, and an answer carrying an older number is ignored, so tapping
    // back twice quickly only shows the second address's outcome.
    const uint64_t open = ++_opens;
    _browserState = BrowserState::Opening;
    showState();
    const std::weak_ptr<char> alive = _alive;
    return URLOpener::getCurrent()->openURL(url, [this, alive, open](bool opened, const std::string& reason) {
        // The weak copy expires when the page is destroyed, and this is checked before any member
        // is touched.
        if (alive.expired() || open != _opens) return;
        if (opened) {
            _browserState = BrowserState::Opened;
            // Success goes through didFinishLoad, which also stops the indicator; failure leaves
            // it running.
            didFinishLoad(_current > 0, _current + 1 < _history.size());
        } else {
            _browserState = BrowserState::Failed;
            _browserFailure = reason;
            showState();
        }
    });
}

void AdWebViewController::pageBack() {
    // Replays without recording, so the history keeps its length and only the position moves.
    if (_history.empty() || _current == 0) return;
    --_current;
    load(_history[_current], false);
}

void AdWebViewController::pageNext() {
    if (_current + 1 >= _history.size()) return;
    ++_current;
    load(_history[_current], false);
}

std::string AdWebViewController::storeItemFromLink(const std::string& url) {
    const std::string firstPiece = url.substr(0, url.find('&'));
    const size_t equals = firstPiece.find('=');
    if (equals == std::string::npos) return "";
    // The value stops at a second '=' if one follows; with none, find returns npos and the length
    // wraps round to take the rest.
    const std::string value = percentUnescape(firstPiece.substr(equals + 1, firstPiece.find('=', equals + 1) - equals - 1));
    // Anything that is not all digits within the feed's digit limit gives an empty id.
    return PromotionFeed::isDigits(value, PromotionFeed::kMaxStoreIdDigits) ? value : "";
}

bool AdWebViewController::shouldStartLoad(const std::string& url) {
    // The indicator starts for every navigation, including ones the filter refuses.
    _indicatorAnimating = true;
    const std::string& storeHost = StoreUtilsApple::getStoreHost();
    // An empty store host disables the filter; otherwise a match anywhere in the address counts,
    // not only in its host part.
    if (storeHost.empty() || url.find(storeHost) == std::string::npos) return true;
    const std::string item = storeItemFromLink(url);
    // A store link with no usable id is refused without opening anything.
    if (!item.empty()) presentAppStoreForID(item, url);
    return false;
}

void AdWebViewController::didFinishLoad(bool canGoBack, bool canGoForward) {
    _backEnabled = canGoBack;
    _nextEnabled = canGoForward;
    _indicatorAnimating = false;
    showState();
}

void AdWebViewController::presentAppStoreForID(const std::string& item, const std::string& url) {
    // An earlier sheet is cut off from this delegate before being released, so its late answers do
    // not reach this page.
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
            // A store item that fails to load falls back to the browser without being added to the
            // history.
            openInBrowser(url);
            return;
        }
        if (PlatformViewController* presenter = PlatformViewController::getRoot()) {
            presenter->presentViewController(sheet, true);
        }
    });
}

void AdWebViewController::goBack() { removeFromSuperview(); }

void AdWebViewController::productViewControllerDidFinish(StoreProductViewController* /*controller*/) {
    // Dismisses what the root controller presents, then stops the indicator that the filter
    // started.
    if (PlatformViewController* presenter = PlatformViewController::getRoot()) presenter->dismissViewController(true);
    _indicatorAnimating = false;
}
