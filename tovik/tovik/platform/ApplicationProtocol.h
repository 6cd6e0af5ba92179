#pragma once
// What the engine asks of the application object: the launch and life-cycle hooks the game
// implements, and the platform questions (language, device class) the platform answers.

namespace tovik {

// The engine's language numbers, by language code.
enum class LanguageType {
    ENGLISH = 0,    // "en", and any code not listed here
    CHINESE = 1,    // "zh"
    FRENCH = 2,     // "fr"
    ITALIAN = 3,    // "it"
    GERMAN = 4,     // "de"
    SPANISH = 5,    // "es"
    DUTCH = 6,      // "nl"
    RUSSIAN = 7,    // "ru"
    KOREAN = 8,     // "ko"
    JAPANESE = 9,   // "ja"
    HUNGARIAN = 10, // "hu"
    PORTUGUESE = 11,// "pt"
    ARABIC = 12,    // "ar"
    NORWEGIAN = 13, // "nb"
    POLISH = 14,    // "pl"
};

enum class TargetPlatform {
    PHONE = 4,
    TABLET = 5,
};

class ApplicationProtocol {
public:
    // Tears down the script-engine manager (deleting any installed engine) and the
    // autorelease-pool manager (releasing whatever is still pooled).
    virtual ~ApplicationProtocol();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

}  // namespace tovik
