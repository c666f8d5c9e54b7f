/*
 * Records in a routine's promise what it waits for, which Scene::ResumeRoutines later compares
 * with the clock, and destroys frames never released to the scene.
 */
#include "platform/scene/Routine.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace Dravik {

void Routine::promise_type::unhandled_exception() {
    failed = true;
    try {
        // Rethrown only to learn its type; returning normally takes the coroutine to its final
        // suspend, where the scene destroys it.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed with an unknown error");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        // Emptied so that only one Routine destroys the frame.
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::Frame;
    h.promise().afterCount = Time().frameCount;
}

void NextPhysicsStep::await_suspend(Routine::Handle h) const noexcept {
    // Waiting from inside a step's callbacks resumes at the end of that same step.
    h.promise().wait = RoutineWait::PhysicsStep;
    // In step 5 this stores 4, and 5 > 4 resumes it; outside, 5 is stored and step 6 is needed.
    h.promise().afterCount = Time().physicsStepCount - (Time().inPhysicsStep ? 1 : 0);
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::Seconds;
    h.promise().until = Time().time + seconds;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::RealSeconds;
    // Unlike engine time, realTime advances without the maxDeltaTime cap.
    h.promise().until = Time().realTime + seconds;
}

} // namespace Dravik
