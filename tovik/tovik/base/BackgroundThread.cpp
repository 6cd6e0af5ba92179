#include "tovik/base/BackgroundThread.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tovik {

// Shared by the owner and the process-wide list, so that stopAll never holds a pointer into an
// owner being destroyed on another thread.
struct BackgroundThread::State {
    std::string name;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};
    std::function<void()> wake;
    std::mutex joinMutex;  // std::thread::join from two threads at once is undefined
    std::thread thread;
};

namespace {

std::mutex s_liveMutex;
std::vector<std::weak_ptr<BackgroundThread::State>>& liveStates() {
    static auto* states = new std::vector<std::weak_ptr<BackgroundThread::State>>();
    return *states;
}

void forget(const BackgroundThread::State* state) {
    std::lock_guard<std::mutex> lock(s_liveMutex);
    auto& states = liveStates();
    for (auto it = states.begin(); it != states.end();) {
        const auto live = it->lock();
        if (!live || live.get() == state) {
            it = states.erase(it);
        } else {
            ++it;
        }
    }
}

void stopState(BackgroundThread::State& state) {
    state.stopRequested = true;
    if (state.wake) state.wake();
}

void joinState(BackgroundThread::State& state) {
    std::unique_lock<std::mutex> lock(state.joinMutex);
    if (!state.thread.joinable()) return;
    if (state.thread.get_id() == std::this_thread::get_id()) {
        // The work dropped its own owner: it finishes on its own.
        state.thread.detach();
        return;
    }
    state.thread.join();
}

}  // namespace

BackgroundThread::~BackgroundThread() {
    if (!_state) return;
    stopAndJoin();
    forget(_state.get());
}

bool BackgroundThread::start(const std::string& name, Work work, std::function<void()> wake) {
    if (_state || !work) return false;
    auto state = std::make_shared<State>();
    state->name = name;
    state->wake = std::move(wake);
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        liveStates().push_back(state);
    }
    // Everything the owner holds is in place before the thread runs: the work may destroy the
    // owner at once.
    _state = state;
    std::lock_guard<std::mutex> lock(state->joinMutex);
    // The thread holds the state too: a detached thread keeps its flag alive.
    state->thread = std::thread([state, work = std::move(work)]() {
        work(state->stopRequested);
        state->finished = true;
    });
    return true;
}

void BackgroundThread::requestStop() {
    if (_state) stopState(*_state);
}

void BackgroundThread::join() {
    if (_state) joinState(*_state);
}

bool BackgroundThread::isRunning() const {
    return _state && !_state->finished;
}

const std::string& BackgroundThread::name() const {
    static const std::string kNone;
    return _state ? _state->name : kNone;
}

size_t BackgroundThread::stopAll() {
    std::vector<std::shared_ptr<State>> states;
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        for (const auto& weak : liveStates()) {
            if (auto state = weak.lock()) states.push_back(std::move(state));
        }
    }
    size_t running = 0;
    for (const auto& state : states) {
        if (!state->finished) ++running;
    }
    // Every flag first, so the threads wind down side by side.
    for (const auto& state : states) stopState(*state);
    for (const auto& state : states) joinState(*state);
    return running;
}

size_t BackgroundThread::runningCount() {
    std::lock_guard<std::mutex> lock(s_liveMutex);
    size_t running = 0;
    for (const auto& weak : liveStates()) {
        const auto state = weak.lock();
        if (state && !state->finished) ++running;
    }
    return running;
}

}  // namespace tovik
