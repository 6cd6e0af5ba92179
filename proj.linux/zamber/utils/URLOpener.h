#pragma once
// Opening a URL with the system: a store page, another application's scheme, a pushed item's
// page. The installed opener answers; by default it is XdgOpenLauncher, and tests install one that
// records. Main thread only.

#include <string>

class URLOpener {
public:
    virtual ~URLOpener() = default;

    // Whether some application would open `url`.
    virtual bool canOpenURL(const std::string& url) = 0;
    // Hands `url` to the system; false when it is refused.
    virtual bool openURL(const std::string& url) = 0;

    // The installed opener, or the xdg-open launcher when none is.
    static URLOpener* getCurrent();
    // Not owned; null puts the xdg-open launcher back.
    static void setCurrent(URLOpener* opener);

    // Whether `url` is an http or https URL safe to hand to another program: "http://" or
    // "https://", a host of letters, digits, dots and hyphens with an optional port, and nothing
    // but printable ASCII that URLs allow (no spaces, quotes, angle brackets or backslashes).
    static bool isWebURL(const std::string& url);
};

// Opens http and https URLs with xdg-open, spawned directly (never through a shell) with the
// URL as its one argument; each open is logged. Other URLs are refused: nothing here can open an
// application's own scheme.
class XdgOpenLauncher : public URLOpener {
public:
    // `program` is looked up on PATH when it has no slash.
    explicit XdgOpenLauncher(std::string program = "xdg-open") : _program(std::move(program)) {}

    bool canOpenURL(const std::string& url) override { return isWebURL(url); }
    bool openURL(const std::string& url) override;

    // The program each open runs.
    const std::string& program() const { return _program; }

private:
    std::string _program;
};
