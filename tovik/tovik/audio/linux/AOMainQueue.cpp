#include "tovik/audio/linux/AOMainQueue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tovik {

namespace {

std::mutex s_mutex;
std::vector<std::function<void()>> s_pending;

}  // namespace

void AOMainQueue::post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pending.push_back(std::move(work));
}

int AOMainQueue::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        ready.swap(s_pending);
    }
    // Run outside the lock: work may post more work, which waits for the next drain.
    for (auto& work : ready) work();
    return int(ready.size());
}

}  // namespace tovik
