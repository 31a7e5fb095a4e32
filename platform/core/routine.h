// Routines: C++20 coroutines that run in steps separated by waits on game time,
//   platform::Routine pan() { co_await platform::wait(2.0f); ... }
// started by Component::startRoutine and stopped with their object.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {

using RoutineId = uint64_t;

class Routine {
  public:
    struct promise_type {
        float wait = 0;             // seconds asked by the last co_await
        bool waitRealtime = false;  // the wait counts unscaled time
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// co_await wait(seconds): resumes once that much game time has passed (0: the next frame).
struct Wait {
    float seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = seconds;
        h.promise().waitRealtime = realtime;
    }
    void await_resume() const noexcept {}
};
inline Wait wait(float seconds) { return Wait{seconds}; }
inline Wait nextFrame() { return Wait{0}; }
// Counts unscaled time, so it goes on while the game is paused.
inline Wait waitRealtime(float seconds) { return Wait{seconds, true}; }

}  // namespace platform
