/*
 * A compose sheet bound to one of three known service types, compared by content. It holds the
 * initial text and a retained image, and answers once. send() writes them to ShareOutbox under the
 * service type, and cancel() writes nothing; both end in finish(), which dismisses the sheet and
 * then reports the result to the completion handler. viewDidAppear hands the same two answers to
 * ShareSheetSettings for an automatic reply.
 */
#include "zamber/twitter/ComposeViewController.h"

#include "zamber/twitter/ShareSheetView.h"

#include <cstring>

#include "tovik/platform/linux/PlatformLog.h"
#include "zamber/twitter/PlatformImage.h"
#include "zamber/twitter/ShareOutbox.h"
#include "zamber/twitter/ShareSheetSettings.h"

const char* const SLServiceTypeTwitter = "twitter";
const char* const SLServiceTypeSinaWeibo = "sinaweibo";
const char* const SLServiceTypeTencentWeibo = "tencentweibo";

namespace {

// Compares contents with strcmp, so any copy of a service name matches; null never does.
bool isKnownServiceType(const char* serviceType) {
    return serviceType != nullptr &&
           (std::strcmp(serviceType, SLServiceTypeTwitter) == 0 || std::strcmp(serviceType, SLServiceTypeSinaWeibo) == 0 ||
            std::strcmp(serviceType, SLServiceTypeTencentWeibo) == 0);
}

}  // namespace

bool ComposeViewController::isAvailableForServiceType(const char* serviceType) {
    return isKnownServiceType(serviceType) && ShareSheetSettings::hasAccount(serviceType);
}

ComposeViewController* ComposeViewController::composeViewControllerForServiceType(const char* serviceType) {
    if (!isKnownServiceType(serviceType)) return nullptr;
    auto* controller = new ComposeViewController(serviceType);
    controller->autorelease();
    return controller;
}

ComposeViewController::~ComposeViewController() {
    if (_image != nullptr) _image->release();
}

void ComposeViewController::addImage(PlatformImage* image) {
    // Retains before releasing, so adding the image already held keeps it alive.
    if (image != nullptr) image->retain();
    if (_image != nullptr) _image->release();
    _image = image;
}

void ComposeViewController::viewDidAppear() {
    ShareSheetSettings::answerOnceShown(this, [this] { send(); }, [this] { cancel(); });
}

void ComposeViewController::send() {
    if (_answered) return;
    const bool delivered = ShareOutbox::write(_serviceType, &_text, _image);
    if (!delivered) tovik::platformLog("%s: can't write to the outbox %s", describe().c_str(), ShareOutbox::directory().c_str());
    finish(delivered ? ResultDone : ResultCancelled);
}

void ComposeViewController::cancel() {
    if (_answered) return;
    finish(ResultCancelled);
}

void ComposeViewController::finish(Result result) {
    // _answered is set first, so a send or cancel made from inside the completion handler is
    // ignored.
    _answered = true;
    // Dismissing may drop the last reference to this sheet.
    retain();
    dismissViewControllerAnimated(true);
    if (_completion) _completion(result);
    release();
}

PlatformView* ComposeViewController::makeView(double width, double height) {
    return ShareSheetView::create(width, height, "Share", _text, _image, [this] { cancel(); }, [this] { send(); });
}
