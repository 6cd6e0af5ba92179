#include "ads/StandInInterstitial.h"

#include "views/PlatformViewController.h"

StandInInterstitial::StandInInterstitial(AdUnitKind kind)
    : _requests(kind, [this](bool filled) { onAnswer(filled); }) {}

StandInInterstitial::~StandInInterstitial() {
    if (_view != nullptr) {
        _view->removeFromSuperview();
        _view->release();
    }
}

void StandInInterstitial::onAnswer(bool filled) {
    _hasAd = filled;
    // The delegate may let this object go when it hears the answer.
    retain();
    if (filled) {
        didLoad();
    } else {
        didFail(AdError{1001, "No fill"});
    }
    release();
}

bool StandInInterstitial::showOn(PlatformViewController* root) {
    if (!_hasAd || _view != nullptr || root == nullptr) return false;
    _hasAd = false;
    const ViewRect& frame = root->getView()->getFrame();
    _view = PlatformView::create({0, 0, frame.width, frame.height});
    _view->retain();
    root->getView()->addSubview(_view);
    return true;
}

void StandInInterstitial::close() {
    if (_view == nullptr) return;
    PlatformView* view = _view;
    _view = nullptr;
    view->removeFromSuperview();
    view->release();
    retain();
    didClose();
    release();
}
