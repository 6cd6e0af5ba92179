#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the tests of the network paths: a table of paths and
// answers, one connection at a time, on an ephemeral port. It stops by itself after minutes
// without a connection and when destroyed; every request path it saw is recorded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct Answer {
    int status = 200;
    std::string body;
    std::string extraHeaders;  // each ending with "\r\n"
    int delayMs = 0;           // a slow server: waits this long before answering
};

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::map<std::string, Answer> answers) : _answers(std::move(answers)) {
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        listen(_listener, 8);
        _thread = std::thread([this] { serve(); });
    }

    ~LocalHttpServer() {
        _stop = true;
        _thread.join();
        close(_listener);
    }

    void setAnswer(const std::string& path, Answer answer) {
        std::lock_guard<std::mutex> lock(_mutex);
        _answers[path] = std::move(answer);
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(_port); }

    // How many answers were sent whole.
    int answeredCount() const { return _answered.load(); }

    std::vector<std::string> requestedPaths() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _paths;
    }

private:
    void serve() {
        // Bounded: gives up after 5 minutes without a connection. The bound is far above what a
        // client takes to connect even on a busy machine, where a game process under test can
        // take many seconds to launch: giving up early would fail requests that a test expects.
        int idleRounds = 0;
        while (!_stop && idleRounds < 3000) {
            pollfd waiting{_listener, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) {
                ++idleRounds;
                continue;
            }
            idleRounds = 0;
            const int client = accept(_listener, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        // A client that connected sends its request at once, but a busy machine can hold it back
        // for seconds: it gets 30 s, in slices that notice the server being stopped.
        int waitedRounds = 0;
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd readable{client, POLLIN, 0};
            const int ready = poll(&readable, 1, 100);
            if (ready < 0 || _stop || (ready == 0 && ++waitedRounds >= 300)) return;
            if (ready == 0) continue;
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _paths.push_back(path);
        }
        Answer reply{404, "not found", ""};
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto found = _answers.find(path);
            if (found != _answers.end()) reply = found->second;
        }
        for (int waited = 0; waited < reply.delayMs && !_stop; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string response = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                                     std::to_string(reply.body.size()) + "\r\n" + reply.extraHeaders + "\r\n" +
                                     reply.body;
        size_t sent = 0;
        while (sent < response.size()) {
            const ssize_t wrote = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            sent += static_cast<size_t>(wrote);
        }
        ++_answered;
    }

    std::map<std::string, Answer> _answers;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _answered{0};
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<std::string> _paths;
};

}  // namespace testhttp
