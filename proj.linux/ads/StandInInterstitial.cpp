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
    // An ad on screen keeps itself until it is closed, whoever let it go meanwhile.
    retain();
    const ViewRect& frame = root->getView()->getFrame();
    _view = PlatformView::create({0, 0, frame.width, frame.height});
    _view->retain();
    // The ad covers the game and takes every touch; its close button ends it.
    _view->setBackgroundColor({0.08f, 0.09f, 0.12f, 0.96f});
    _view->setText("Advertisement", 28, {1, 1, 1, 1});
    _view->setBlocksTouches(true);
    PlatformView* closeButton = PlatformView::create({frame.width - kCloseButtonPoints - 8, 8, kCloseButtonPoints,
                                                      kCloseButtonPoints});
    closeButton->setBackgroundColor({1, 1, 1, 0.9f});
    closeButton->setText("X", 22, {0.08f, 0.09f, 0.12f, 1});
    closeButton->setTapHandler([this] { close(); });
    _view->addSubview(closeButton);
    root->getView()->addSubview(_view);
    return true;
}

void StandInInterstitial::close() {
    if (_view == nullptr) return;
    PlatformView* view = _view;
    _view = nullptr;
    view->removeFromSuperview();
    view->release();
    didClose();
    release();  // the reference taken when it was shown
}
