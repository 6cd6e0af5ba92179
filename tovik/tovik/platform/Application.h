#pragma once
// The application object. The game's delegate derives from it; the one instance registers itself
// when constructed (before main runs) and `run` hands control to the game's launch hook, then
// starts the main loop through the display-link driver.

#include <string>

#include "tovik/platform/ApplicationProtocol.h"

namespace tovik {

class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    // The registered instance, or null.
    static Application* getInstance();

    // Calls the launch hook; when it succeeds, starts the main loop. Returns 0 either way.
    int run();

    // Whether the run has been asked to end (by a termination signal, for the platform's shell),
    // so that a launch that takes a while can stop between its steps rather than load on: false
    // until the shell sets the question, and when it sets none (nullptr). Main thread.
    static void setEndRequestedQuery(bool (*endRequested)());
    static bool endRequested();

    // Restarts the display link with `interval` seconds per frame.
    void setAnimationInterval(double interval) override;
    // The first preferred language's two-letter code ("" when there is none).
    const char* getCurrentLanguageCode() override;
    LanguageType getCurrentLanguage() override;
    TargetPlatform getTargetPlatform() override;
    virtual void applicationScreenSizeChanged(int width, int height);

    // The language number of a locale identifier ("pt-BR" gives PORTUGUESE), and its code.
    static std::string languageCodeOf(const std::string& localeIdentifier);
    static LanguageType languageTypeOf(const std::string& languageCode);

private:
    static Application* sm_pSharedApplication;
    static bool (*s_endRequested)();
    char _languageCode[3] = {0, 0, 0};
};

}  // namespace tovik
