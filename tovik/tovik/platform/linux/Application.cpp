/*
 * Provides the Linux side of the application singleton. Constructing an Application registers it
 * as the shared instance. run() enters the director caller's main loop only when launch succeeds.
 * Language queries read the first preferred language, cut it to a two-letter code and map that to
 * a LanguageType. The target platform comes from the device profile's idiom.
 */
#include "tovik/platform/Application.h"

#include <cctype>
#include <cstring>

#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/TKDirectorCaller.h"

namespace tovik {

Application* Application::sm_pSharedApplication = nullptr;
bool (*Application::s_endRequested)() = nullptr;

Application::Application() { sm_pSharedApplication = this; }

Application::~Application() {
    // A later instance may have replaced the registration. Only the registered one clears it.
    if (sm_pSharedApplication == this) {
        sm_pSharedApplication = nullptr;
    }
}

Application* Application::getInstance() { return sm_pSharedApplication; }

int Application::run() {
    if (applicationDidFinishLaunching()) {
        TKDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    // The result is always 0, whether or not the loop ran.
    return 0;
}

void Application::setEndRequestedQuery(bool (*endRequested)()) { s_endRequested = endRequested; }

// Without an installed query, an end is never requested.
bool Application::endRequested() { return s_endRequested != nullptr && s_endRequested(); }

void Application::setAnimationInterval(double interval) {
    TKDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

std::string Application::languageCodeOf(const std::string& localeIdentifier) {
    // The language is what comes before the first '-' or '_'; its first two characters count.
    std::string code;
    for (char c : localeIdentifier) {
        // The code stops at a separator, after two characters, or at a non-ASCII byte. For
        // example, "pt_BR" gives "pt" and "zh-Hans" gives "zh".
        if (c == '-' || c == '_' || code.size() == 2) break;
        if (static_cast<unsigned char>(c) >= 0x80) break;
        code += c;
    }
    return code;
}

LanguageType Application::languageTypeOf(const std::string& code) {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
    };
    for (const auto& language : kLanguages) {
        if (code == language.code) return language.type;
    }
    // Unknown codes, including the empty one, fall back to ENGLISH.
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    const auto languages = PreferredLanguages::get();
    const std::string code = languages.empty() ? std::string() : languageCodeOf(languages.front());
    // The buffer is cleared first, so a shorter or empty code keeps none of the previous call's
    // bytes. The returned pointer is the same buffer on every call.
    std::memset(_languageCode, 0, sizeof(_languageCode));
    std::memcpy(_languageCode, code.data(), code.size() < 2 ? code.size() : 2);
    return _languageCode;
}

LanguageType Application::getCurrentLanguage() { return languageTypeOf(getCurrentLanguageCode()); }

TargetPlatform Application::getTargetPlatform() {
    return DeviceProfile::current().idiom == DeviceProfile::Idiom::Tablet ? TargetPlatform::TABLET
                                                                          : TargetPlatform::PHONE;
}

void Application::applicationScreenSizeChanged(int, int) {}

}  // namespace tovik
