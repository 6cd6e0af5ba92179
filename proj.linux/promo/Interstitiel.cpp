/*
 * Runs an interstitial promotion: a background thread downloads a feed, picks one entry using
 * per-entry display counts kept in user defaults, downloads its picture and posts the result to
 * the main run loop, which builds a dimmed overlay with the picture as a button plus validate and
 * close corners. Each thread start takes a reference on the overlay that the posted main-loop step
 * gives back, so the object outlives its threads. hasAd lets the chosen entry be shown again from
 * a copy on a new thread. Tapping the picture opens the store sheet for entries with a store id,
 * an in-app page for other linked entries, and otherwise fades the overlay out.
 */
#include "promo/Interstitiel.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "promo/AdWebViewController.h"
#include "promo/PromotionFeed.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/HttpClient.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/URLOpener.h"

using tovik::PropertyListObject;

namespace {

// Guards the address override shared by setServerAddress and getServerAddress.
std::mutex s_serverMutex;
// An empty optional means no override; an override set to an empty string still wins over the
// environment.
std::optional<std::string> s_serverAddress;

// The size of the large activity indicator.
constexpr double kIndicatorPoints = 37;

std::string stringEntry(const PropertyListObject::Dictionary& entry, const char* key) {
    auto found = entry.find(key);
    // A missing key and a non-string value both read as an empty string.
    return found != entry.end() && found->second.kind() == PropertyListObject::Kind::String ? found->second.text()
                                                                                             : std::string();
}

// The integer value of a stored count: its leading decimal digits, 0 when there are none.
long long countValue(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        // Stops before the value can pass about 10^10, so a long digit run cannot overflow:
        // '12abc' gives 12, while '' and 'x1' give 0.
        if (c < '0' || c > '9' || value > 1000000000LL) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Interstitiel* Interstitiel::create(const ViewRect& frame) {
    auto* overlay = new Interstitiel(frame);
    overlay->autorelease();
    return overlay;
}

Interstitiel::Interstitiel(const ViewRect& frame) : PlatformView(frame) {
    const tovik::DeviceProfile& device = tovik::DeviceProfile::current();
    // Device facts are read once here; later layout uses these copies.
    _tablet = device.idiom == tovik::DeviceProfile::Idiom::Tablet;
    _screenWidth = device.widthPoints;
    const std::string server = getServerAddress();
    // Without a server address the feed address stays empty and the fetch thread finds nothing to
    // show.
    if (!server.empty()) _feedURL = feedURL(server, _tablet);
    createAd();
}

bool Interstitiel::startThread(std::unique_ptr<tovik::BackgroundThread>& slot, const char* name,
                               tovik::BackgroundThread::Work work) {
    // Refused while that slot's previous thread still runs; a finished thread is replaced.
    if (slot && slot->isRunning()) return false;
    slot = std::make_unique<tovik::BackgroundThread>();
    // The thread's reference: given back on the main run loop once it is done.
    retain();
    // The work must post a step that calls release, as createAdBkg and loadPictureAndDisplay do on
    // each of their paths.
    slot->start(name, std::move(work));
    return true;
}

void Interstitiel::createAd() {
    // One fetch at a time: two would count the same display twice.
    startThread(_fetchThread, "promotion fetch",
                [this](const std::atomic<bool>& stopRequested) { createAdBkg(stopRequested); });
}

bool Interstitiel::hasAd() {
    // Written by the fetch thread, so it is read atomically here on the main thread.
    const bool chosen = _openAd.load();
    // The entry the main thread holds goes to the thread as a copy; only the main thread writes it.
    if (chosen && !_adDico.empty()) {
        // Shows the last entry again: its picture is downloaded anew and displaySite replaces the
        // current views.
        startThread(_displayThread, "promotion display",
                    [this, entry = _adDico](const std::atomic<bool>& stopRequested) {
                        loadPictureAndDisplay(stopRequested, entry);
                    });
    }
    return chosen;
}

Interstitiel::~Interstitiel() {
    // The threads' references kept us alive until their last step, so they are at most returning.
    for (auto* thread : {_fetchThread.get(), _displayThread.get()}) {
        if (thread) thread->stopAndJoin();
    }
    releaseViews();
    // The sheet's delegate is cleared first so it cannot call back into the destroyed overlay.
    if (_storeSheet) {
        _storeSheet->setDelegate(nullptr);
        _storeSheet->release();
    }
    if (_webPage) _webPage->release();
}

std::string Interstitiel::getServerAddress() {
    std::lock_guard<std::mutex> lock(s_serverMutex);
    if (s_serverAddress) return *s_serverAddress;
    const char* fromEnvironment = std::getenv(kServerEnvironmentVariable);
    // With no override, the environment is read again on every call.
    return fromEnvironment ? fromEnvironment : "";
}

void Interstitiel::setServerAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(s_serverMutex);
    s_serverAddress = address;
}

std::string Interstitiel::feedURL(const std::string& server, bool tablet) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + (tablet ? kTabletFeedPath : kPhoneFeedPath) + kAppName;
}

std::optional<PropertyListObject::Dictionary> Interstitiel::chooseEntry(
    const std::string& feedText, tovik::StandardUserDefaults& defaults,
    const std::function<bool(const std::string&)>& canOpenURL) {
    PromotionFeed feed(feedText);
    while (feed.nextRecord()) {
        // The defaults key comes from the record's id, and the loop returns the first eligible
        // record, so the feed's order decides which entry wins.
        const std::string key = defaultsKey(feed.currentId());
        std::optional<PropertyListObject> stored = defaults.objectForKey(key);
        if (stored && stored->kind() == PropertyListObject::Kind::Dictionary) {
            // Already chosen once: shown again until its count reaches the Repeat it was stored with.
            PropertyListObject::Dictionary entry = stored->entries();
            const long long display = countValue(stringEntry(entry, "Display"));
            // Display 2 with Repeat 3 is shown and stored as 3; the next pass finds 3 < 3 false
            // and moves on. A missing or non-numeric count reads 0, so a missing Repeat never
            // repeats.
            if (display < countValue(stringEntry(entry, "Repeat"))) {
                entry["Display"] = PropertyListObject::string(std::to_string(display + 1));
                defaults.setObject(key, PropertyListObject::dictionary(entry));
                defaults.synchronize();
                return entry;
            }
            // An exhausted entry is skipped without reading its fields.
            continue;
        }
        PromotionRecord record;
        if (!feed.readFields(record)) continue;
        // Entries without a link are skipped, and so are those whose app scheme the opener can
        // already open.
        if (record.link.empty() || canOpenURL(record.appName + "://")) continue;
        PropertyListObject::Dictionary entry{
            {"Id", PropertyListObject::string(record.id)},
            {"Repeat", PropertyListObject::string(record.repeat)},
            {"Link", PropertyListObject::string(record.link)},
            {"Itunesid", PropertyListObject::string(record.itunesId)},
            {"Image", PropertyListObject::string(record.image)},
            {"Display", PropertyListObject::string("1")},
        };
        // The first showing is stored with Display 1 before it is returned, so it counts even if
        // the picture never arrives.
        defaults.setObject(key, PropertyListObject::dictionary(entry));
        defaults.synchronize();
        return entry;
    }
    return std::nullopt;
}

void Interstitiel::createAdBkg(const std::atomic<bool>& stopRequested) {
    // Cleared first, so hasAd reports false while a fetch is under way.
    _openAd = false;
    std::optional<PropertyListObject::Dictionary> chosen;
    if (!_feedURL.empty()) {
        tovik::HttpLimits feedLimits;
        feedLimits.maxBodyBytes = kMaxFeedBytes;
        // The request watches the stop flag, so quitting cuts the download short; the body is
        // capped at kMaxFeedBytes.
        feedLimits.cancel = &stopRequested;
        tovik::HttpResponse feed = tovik::HttpClient::get(_feedURL, feedLimits);
        // A failed or cancelled download leaves the choice empty without touching the stored
        // counts.
        if (feed.ok && !stopRequested) {
            chosen = chooseEntry(feed.body, *tovik::StandardUserDefaults::getInstance(),
                                 [](const std::string& url) { return URLOpener::getCurrent()->canOpenURL(url); });
        }
    }
    if (!chosen) {
        // Nothing to show: the main loop only marks the fetch done and gives back the thread's
        // reference.
        tovik::RunLoop::getMain()->post([this] {
            _fetchFinished = true;
            release();
        });
        return;
    }
    _openAd = true;
    loadPictureAndDisplay(stopRequested, *chosen);
}

void Interstitiel::loadPictureAndDisplay(const std::atomic<bool>& stopRequested,
                                         const PropertyListObject::Dictionary& entry) {
    int imageWidth = 0;
    int imageHeight = 0;
    tovik::Image* picture = nullptr;
    const std::string imageURL = stringEntry(entry, "Image");
    // Only web addresses are fetched; otherwise the overlay is built with no picture and a 0 by 0
    // size.
    if (URLOpener::isWebURL(imageURL) && !stopRequested) {
        tovik::HttpLimits imageLimits;
        imageLimits.maxBodyBytes = kMaxImageBytes;
        imageLimits.cancel = &stopRequested;
        tovik::HttpResponse image = tovik::HttpClient::get(imageURL, imageLimits);
        if (image.ok) {
            auto* decoded = new tovik::Image();
            if (decoded->initWithImageData(reinterpret_cast<const unsigned char*>(image.body.data()),
                                           static_cast<ssize_t>(image.body.size()))) {
                imageWidth = decoded->getWidth();
                imageHeight = decoded->getHeight();
                picture = decoded;  // handed to the main run loop with its one reference
            } else {
                // An undecodable body is dropped, and the overlay shows without a picture.
                decoded->release();
            }
        }
    }
    // Stopped: the application is quitting, so nothing is shown; the reference still goes back.
    const bool show = !stopRequested;
    tovik::RunLoop::getMain()->post([this, show, entry, imageWidth, imageHeight, picture] {
        _fetchFinished = true;
        // _adDico is written only here, on the main loop, before displaySite reads its Link.
        _adDico = entry;
        if (show) displaySite(imageWidth, imageHeight, picture);
        // The decoded image's reference is given up after displaySite has handed it to the button,
        // and also when nothing was shown.
        if (picture) picture->release();
        // Last step of the thread's work: this may drop the overlay's last reference, so nothing
        // follows it.
        release();
    });
}

// The button pictures come from the resources; without them, a plain square in their place.
static void setResourceImage(PlatformView* view, const char* name) {
    auto* image = new tovik::Image();
    if (image->initWithImageFile(name)) {
        view->setImage(image);
    } else {
        view->setBackgroundColor({1, 1, 1, 0.9f});
    }
    image->release();
}

void Interstitiel::releaseViews() {
    // Each view is detached and released once, then nulled, so a later call from the destructor or
    // a re-display skips it.
    for (PlatformView** view : {&_generalView, &_bgdview, &_adButton, &_imgValidate, &_closeButton, &_loadingAlert}) {
        if (*view == nullptr) continue;
        (*view)->removeFromSuperview();
        (*view)->release();
        *view = nullptr;
    }
}

void Interstitiel::displaySite(int imagePixelWidth, int imagePixelHeight, tovik::Image* picture) {
    // Shown again (hasAd): the new views take the old ones' place.
    releaseViews();
    _imagePixelWidth = imagePixelWidth;
    _imagePixelHeight = imagePixelHeight;
    // Wider phones show the image 25 points narrower than the screen; 320-point phones and
    // tablets at half its pixel size.
    _imageScale = 2.0;
    // For a 375-point phone and a 1050-pixel image the scale is 1050 / 350 = 3, giving a 350-point
    // image; with no picture width the scale stays 2.
    if (!_tablet && _screenWidth > 320 && imagePixelWidth > 0) _imageScale = imagePixelWidth / (_screenWidth - 25);

    _generalView = PlatformView::create({});
    // create returns autoreleased views; each is retained here and given back in releaseViews.
    _generalView->retain();
    _generalView->setAlpha(0);
    _bgdview = PlatformView::create({});
    _bgdview->retain();
    _bgdview->setAlpha(0.8f);
    _bgdview->setBackgroundColor({0, 0, 0, 1});
    // The overlay covers the game: a touch anywhere but on its buttons goes nowhere.
    _bgdview->setBlocksTouches(true);
    _generalView->addSubview(_bgdview);

    _adButton = PlatformView::create({});
    _adButton->retain();
    _adButton->setImage(picture);
    _adButton->setTapHandler([this] { tapAdButton(); });
    _generalView->addSubview(_adButton);

    _imgValidate = PlatformView::create({});
    _imgValidate->retain();
    _generalView->addSubview(_imgValidate);
    // With no link the validate corner is hidden, and the picture itself just closes the overlay.
    if (stringEntry(_adDico, "Link").empty()) {
        _imgValidate->setHidden(true);
        _adButtonAction = ButtonAction::GoBack;
    } else {
        _adButtonAction = ButtonAction::OpenAd;
    }
    _closeButton = PlatformView::create({});
    _closeButton->retain();
    _closeButton->setTapHandler([this] { tapCloseButton(); });
    _generalView->addSubview(_closeButton);
    setResourceImage(_imgValidate, "validate.png");
    setResourceImage(_closeButton, "close.png");

    addSubview(_generalView);  // the front
    // Starts fully transparent and fades in over kFadeSeconds.
    fadeView(_generalView, 1, kFadeSeconds);

    _loadingAlert = PlatformView::create({});
    _loadingAlert->retain();
    // Added after the overlay so it draws above it, and takes the indicator state even if that was
    // set before these views existed.
    _loadingAlert->setHidden(!_loadingAlertAnimating);
    addSubview(_loadingAlert);
    layOutViews();

    // The delegate hears about the load only once the views are in place and laid out.
    if (_delegate) _delegate->interstitielDidLoad(this);
}

void Interstitiel::updateView(const ViewRect& frame) {
    setFrame(frame);
    layOutViews();
}

void Interstitiel::layOutViews() {
    const ViewRect& frame = getFrame();
    if (_webPage) _webPage->changeSize({0, 0, frame.width, frame.height});
    // Before the first display only the web page, if any, is resized.
    if (_generalView == nullptr) return;
    _generalView->setFrame(frame);
    _bgdview->setFrame({0, 0, frame.width, frame.height});

    // Points from pixels: a 700-pixel image at scale 2 is 350 points wide, centred on the overlay.
    const double imageWidth = _imagePixelWidth / _imageScale;
    const double imageHeight = _imagePixelHeight / _imageScale;
    const ViewRect button{(frame.width - imageWidth) / 2, (frame.height - imageHeight) / 2, imageWidth, imageHeight};
    _adButton->setFrame(button);
    // The corner images sit inside the button's bottom corners, kept 5 points above the
    // overlay's bottom edge.
    const double side = kButtonImagePoints;
    double cornerY = std::trunc(button.y + button.height - side - kInset);
    // When the picture runs past the bottom edge, the corners are pulled up to stay inside the
    // overlay.
    if (cornerY + side > frame.height) cornerY = std::trunc(frame.height - side - kInset);
    _imgValidate->setFrame({std::trunc(button.x + button.width - side - kInset), cornerY, side, side});
    _closeButton->setFrame({std::trunc(button.x + kInset), cornerY, side, side});
    _loadingAlert->setFrame({(frame.width - kIndicatorPoints) / 2, (frame.height - kIndicatorPoints) / 2,
                             kIndicatorPoints, kIndicatorPoints});
}

void Interstitiel::fadeView(PlatformView* view, float alpha, double seconds, std::function<void()> done) {
    // `done` runs when the fade stops, finished or not, as the removal after a fade-out must.
    view->animateAlpha(alpha, seconds, [done = std::move(done)](bool) {
        if (done) done();
    });
}

void Interstitiel::startLoadingAlert() {
    _loadingAlertAnimating = true;
    // With no views built yet only the flag changes; displaySite applies it later.
    if (_loadingAlert) _loadingAlert->setHidden(false);
}

void Interstitiel::stopLoadingAlert() {
    _loadingAlertAnimating = false;
    if (_loadingAlert) _loadingAlert->setHidden(true);
}

void Interstitiel::tapAdButton() {
    if (_adButtonAction == ButtonAction::OpenAd) openAd();
    else if (_adButtonAction == ButtonAction::GoBack) goBack();
}

void Interstitiel::openAd() {
    const std::string link = stringEntry(_adDico, "Link");
    const std::string item = stringEntry(_adDico, "Itunesid");
    // A store id takes precedence over the link, which is kept only as the fallback if the sheet
    // fails to load.
    if (!item.empty()) {
        startLoadingAlert();
        if (_storeSheet) {
            _storeSheet->setDelegate(nullptr);
            _storeSheet->release();
        }
        _storeSheet = StoreProductViewController::create();
        _storeSheet->retain();
        _storeSheet->setDelegate(this);
        // The sheet answers on the main run loop, and never once it is gone; it lives while
        // the overlay does, so `this` is still there when it answers.
        StoreProductViewController* sheet = _storeSheet;
        sheet->loadProductWithParameters(item, [this, sheet, link](bool loaded, const StoreError*) {
            if (!loaded) {
                // The page goes to the browser instead; the overlay, its indicator included, is
                // left as it is.
                URLOpener::getCurrent()->openURL(link, nullptr);
                return;
            }
            // Presented on the root controller; with none, the loaded sheet is kept until replaced
            // or released.
            if (PlatformViewController* presenter = viewController()) presenter->presentViewController(sheet, true);
        });
        return;
    }
    // A page from an earlier tap is removed and released before the new one takes its place.
    if (_webPage) {
        _webPage->removeFromSuperview();
        _webPage->release();
    }
    const ViewRect& frame = getFrame();
    _webPage = AdWebViewController::create({0, 0, frame.width, frame.height});
    _webPage->retain();
    _webPage->setRequest(link);
    // Loads before it is added and made transparent, then fades in over kPageFadeSeconds.
    _webPage->displaySite();
    _webPage->setAlpha(0);
    addSubview(_webPage);
    fadeView(_webPage, 1, kPageFadeSeconds);
}

void Interstitiel::goBack() {
    // The removal waits for the fade's callback, which fadeView runs even when the fade is cut
    // short.
    fadeView(this, 0, kFadeSeconds, [this] { removeAd(); });
}

void Interstitiel::removeAd() { removeFromSuperview(); }

PlatformViewController* Interstitiel::viewController() const { return PlatformViewController::getRoot(); }

void Interstitiel::productViewControllerDidFinish(StoreProductViewController* /*controller*/) {
    stopLoadingAlert();
    // Stops the indicator, then dismisses through the same root controller that presented the
    // sheet.
    if (PlatformViewController* presenter = viewController()) presenter->dismissViewController(true);
}
