#pragma once
// Stand-in for the platform's in-app store sheet: a full-screen controller presented over the
// game that loads one product by its store item identifier and tells its delegate when the
// player closes it. There is no store here: a load answers after a set time, filled when the
// identifier is a number and loads are set to succeed, failed otherwise. The status bar stays
// hidden while a sheet is shown.

#include <cstdint>
#include <functional>
#include <string>

#include "views/PlatformViewController.h"

class StoreProductViewController;

struct StoreError {
    int code = 0;
    std::string domain;
    std::string description;
};

class StoreProductViewControllerDelegate {
public:
    virtual ~StoreProductViewControllerDelegate() = default;
    virtual void productViewControllerDidFinish(StoreProductViewController* controller) = 0;
};

class StoreProductViewController : public PlatformViewController {
public:
    // The Done button, in the sheet's points.
    static constexpr ViewRect kDoneButtonFrame{8, 8, 72, 36};

    // Autoreleased.
    static StoreProductViewController* create();
    ~StoreProductViewController() override;

    void setDelegate(StoreProductViewControllerDelegate* delegate) { _delegate = delegate; }
    StoreProductViewControllerDelegate* getDelegate() const { return _delegate; }

    // Loads the product; `completion` runs later on the main run loop with true and no error, or
    // false and the error. A sheet destroyed first never calls it.
    void loadProductWithParameters(const std::string& itemIdentifier,
                                   std::function<void(bool result, const StoreError* error)> completion);
    const std::string& getItemIdentifier() const { return _itemIdentifier; }
    bool isProductLoaded() const { return _productLoaded; }

    // The player closes the sheet: the delegate hears of it (and dismisses it).
    void close();

    bool prefersStatusBarHidden() const override { return true; }

    // How loads answer: whether a numeric identifier fills, and after how many seconds.
    static void setLoadBehaviour(bool fills, double seconds);

private:
    StoreProductViewController();

    StoreProductViewControllerDelegate* _delegate = nullptr;  // not owned
    std::string _itemIdentifier;
    bool _productLoaded = false;
    uint64_t _loadTimer = 0;
};
