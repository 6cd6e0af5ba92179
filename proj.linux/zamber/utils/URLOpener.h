#pragma once
// Opening a URL with the system: a store page, another application's scheme, a pushed item's
// page. The installed opener answers; by default it is XdgOpenLauncher, and tests install one that
// records. Main thread only.

#include <functional>
#include <string>

class URLOpener {
public:
    // What became of an open: whether the system opened it and, when it didn't, why.
    using Answer = std::function<void(bool opened, const std::string& reason)>;

    virtual ~URLOpener() = default;

    // Whether some application would open `url`.
    virtual bool canOpenURL(const std::string& url) = 0;
    // Hands `url` to the system; false when it is refused at once. `answer`, when given, is called
    // once from the main run loop, never during this call, when what became of it is known (a
    // refusal included).
    virtual bool openURL(const std::string& url, Answer answer) = 0;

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
// URL as its one argument. Other URLs are refused: nothing here can open an application's own
// scheme. Each open is logged as it starts ("opening URL in the browser"); what became of it is
// known only when xdg-open ends (it may wait for the browser it started): its exit status says,
// and the outcome is logged ("opened URL in the browser", or "can't open URL in the browser: why")
// and answered then. The run loop looks for its end a few times a second; a run that ends first
// leaves it unanswered.
class XdgOpenLauncher : public URLOpener {
public:
    // How often an open's end is looked for, in the run loop's seconds.
    static constexpr double kWatchSeconds = 0.05;

    // `program` is looked up on PATH when it has no slash.
    explicit XdgOpenLauncher(std::string program = "xdg-open") : _program(std::move(program)) {}

    bool canOpenURL(const std::string& url) override { return isWebURL(url); }
    bool openURL(const std::string& url, Answer answer) override;

    // The program each open runs.
    const std::string& program() const { return _program; }

private:
    std::string _program;
};
