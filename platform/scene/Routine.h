// Routines: C++20 coroutines owned by a component. A routine runs at once up to its
// first wait, then resumes from the frame loop after the next frame update, after the
// next physics step, or once enough engine seconds have passed. The scene owns the
// coroutine frames; a routine ends when it returns, when its owner stops it, or when
// its owner is deactivated or destroyed.
//
//   Routine MonoX::Blink() { for (;;) { Flip(); co_await WaitSeconds{0.5f}; } }
//   StartRoutine(Blink());
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>

namespace Dravik {

class Component;

enum class RoutineWait { None, Frame, PhysicsStep, Seconds, RealSeconds };

class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        double until = 0;          // engine or real seconds, for the timed waits
        uint64_t afterCount = 0;   // frame or step count that must have passed
        bool failed = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Hands the frame over to the scheduler.
    Handle Release() { Handle h = handle_; handle_ = {}; return h; }

private:
    Handle handle_;
};

// Waits until after the next frame update (the frame update of the next frame).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the end of the next physics step (after its contact callbacks).
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits for engine seconds (the engine's time scale is always 1).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits for real seconds: what the wall clock says, or the fixed frame time headless.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Opaque id of a started routine, for StopRoutine.
using RoutineId = uint64_t;

} // namespace Dravik
