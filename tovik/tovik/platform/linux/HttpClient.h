#pragma once
// A small blocking HTTP client over libcurl for the few requests the game makes to its servers
// (the promotion feed and its images). Only http and https are spoken, redirects are followed a
// few times and only to http or https, connecting and the whole transfer are bounded in time,
// and a body larger than the cap is refused rather than truncated. Safe to call from any
// thread; every call uses its own handle.

#include <atomic>
#include <cstddef>
#include <string>

namespace tovik {

struct HttpLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    long maxRedirects = 3;
    size_t maxBodyBytes = 1024 * 1024;
    // When set, the request gives up soon after the flag turns true (a background thread's stop
    // flag: quitting never waits for a slow server).
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    bool ok = false;       // a 2xx answer whose body arrived whole and within the cap
    long status = 0;       // the final HTTP status, 0 when none came
    std::string body;      // empty unless ok
    std::string error;     // why not ok
};

class HttpClient {
public:
    // GETs `url`; anything but an http or https URL fails without a request.
    static HttpResponse get(const std::string& url, const HttpLimits& limits = HttpLimits());
};

}  // namespace tovik
