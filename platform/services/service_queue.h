// Callbacks waiting for the game thread: posted from any thread, run in posting order when the frame drains
// them.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class ServiceQueue {
  public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }
    // Runs what was posted before this call; what those callbacks post waits for the next drain, so a
    // callback that asks again (a closed advertisement loading the next) cannot spin the frame.
    void drain();
    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace platform
