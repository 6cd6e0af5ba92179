#pragma once
// The stand-in for the platform's compose sheet for one social service: an initial text and an
// optional image, offered only for services with an account (ShareSheetSettings). On screen it
// waits for the player's answer: send() delivers the text and image to the ShareOutbox, the
// sheet dismisses itself and the completion handler hears ResultDone (ResultCancelled when the
// outbox could not be written: a post that did not go out is not reported as sent); cancel()
// dismisses it and reports ResultCancelled. With an automatic answer set, the answer comes on
// the main queue after the sheet appeared.

#include <functional>
#include <string>

#include "ViewController.h"

class PlatformImage;

// The service types, as the sheet and its availability check take them.
extern const char* const SLServiceTypeTwitter;
extern const char* const SLServiceTypeSinaWeibo;
extern const char* const SLServiceTypeTencentWeibo;

class ComposeViewController : public ViewController {
public:
    enum Result { ResultCancelled = 0, ResultDone = 1 };
    using CompletionHandler = std::function<void(Result result)>;

    // False for a null or unknown type and for a service with no account.
    static bool isAvailableForServiceType(const char* serviceType);
    // Autoreleased; null for a null or unknown type.
    static ComposeViewController* composeViewControllerForServiceType(const char* serviceType);

    ~ComposeViewController() override;

    const std::string& getServiceType() const { return _serviceType; }
    void setInitialText(const std::string& text) { _text = text; }
    const std::string& getInitialText() const { return _text; }
    // Retains the image (null removes it).
    void addImage(PlatformImage* image);
    PlatformImage* getImage() const { return _image; }
    void setCompletionHandler(CompletionHandler handler) { _completion = std::move(handler); }

    // The player's answers; only the first one counts.
    void send();
    void cancel();

    std::string describe() const override { return "ComposeViewController(" + _serviceType + ")"; }
    // The sheet: its text and image, Cancel and Post.
    PlatformView* makeView(double width, double height) override;

protected:
    void viewDidAppear() override;

private:
    explicit ComposeViewController(std::string serviceType) : _serviceType(std::move(serviceType)) {}
    void finish(Result result);

    std::string _serviceType;
    std::string _text;
    PlatformImage* _image = nullptr;
    CompletionHandler _completion;
    bool _answered = false;
};
