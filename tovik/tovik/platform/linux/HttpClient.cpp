/*
 * Fetches a URL with libcurl, using its own easy handle for each call. get rejects non-web URLs,
 * initialises libcurl once per process, sets protocol, redirect, timeout and size limits, and
 * streams the body through appendBody under a cap. With a cancel flag, performCancellable drives
 * the transfer on a multi handle instead of curl_easy_perform. The outcome is then reduced to a
 * single error, and the body is kept only for a 2xx answer.
 */
#include "tovik/platform/linux/HttpClient.h"

#include <curl/curl.h>

#include <climits>
#include <mutex>

namespace tovik {

namespace {

std::once_flag s_curlInitialised;

bool hasWebScheme(const std::string& url) {
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

struct BodySink {
    std::string* body;
    size_t cap;
    bool overflowed = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    // Example: with the default cap of 1048576 bytes and 1048000 already stored, a 1000-byte chunk
    // would reach 1049000, over the cap, so nothing is appended.
    if (sink->body->size() + bytes > sink->cap) {
        sink->overflowed = true;
        // libcurl then fails the transfer with a write error; overflowed lets get report the cap
        // instead of that error.
        return 0;  // aborts the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

// How often a cancellable request looks at its flag while it waits for the network.
constexpr int kCancelPollMs = 20;

// Runs the transfer on a multi handle, waking every few milliseconds to look at the cancel flag.
CURLcode performCancellable(CURL* curl, const std::atomic<bool>& cancel, bool& cancelled) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        // Checked before each step, so a flag already set stops the request before
        // curl_multi_perform first runs; otherwise cancellation takes effect within about one 20
        // ms poll.
        if (cancel.load()) {
            cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            // Multi-interface failures carry no transfer result of their own, so they are reported
            // as a receive error.
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done && curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

}  // namespace

HttpResponse HttpClient::get(const std::string& url, const HttpLimits& limits) {
    HttpResponse response;
    if (!hasWebScheme(url)) {
        response.error = "not an http or https URL";
        return response;
    }
    // Runs curl_global_init exactly once, even when several threads make their first request at
    // the same time.
    std::call_once(s_curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }
    BodySink sink{&response.body, limits.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // Signals would reach whichever thread happens to run; timeouts work without them.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (limits.maxBodyBytes <= static_cast<size_t>(LONG_MAX)) {
        // Refuses at once a body whose announced length is over the cap.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    }

    bool cancelled = false;
    const CURLcode code = limits.cancel != nullptr ? performCancellable(curl, *limits.cancel, cancelled)
                                                   : curl_easy_perform(curl);
    // Read even after a failure, so status keeps any answer that came before it, or 0 when none
    // did.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(curl);

    // Cancellation and the cap are tested before the curl code, because each also ends the
    // transfer with a curl error that would otherwise be reported in their place.
    if (cancelled) {
        response.error = "cancelled";
    } else if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = "body larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
        response.error = curl_easy_strerror(code);
    } else if (response.status < 200 || response.status > 299) {
        response.error = "HTTP status " + std::to_string(response.status);
    } else {
        response.ok = true;
        return response;
    }
    // A failed request never hands back a partial body; a 404 page's text, for example, is
    // dropped.
    response.body.clear();
    return response;
}

}  // namespace tovik
