// A small table-driven state machine. An owner (the UI state controller) keeps a map
// from state id to StateDefault and the id of its current state; TransitionState moves
// between them. Every id the owner can be in, its initial id included, is registered
// with Functions::AddState when the owner is constructed.
#pragma once

#include <functional>
#include <map>

namespace Dravik::Source {

// What runs when a state is entered or left, and whether it may be entered. No field is
// ever empty: the defaults always answer true or do nothing.
class StateDefault {
public:
    using TransitionCondition = std::function<bool(int from)>;

    TransitionCondition Condition; // asked with the id being left; false refuses entry
    std::function<void()> Handle;  // per-state work; the transition never calls it
    std::function<void()> OnStart; // runs when the state is entered
    std::function<void(int stateTo)> OnEnd; // runs when the state is left for stateTo

    StateDefault();
};

// The same record with actions that take one argument.
template <class T>
class StateDefaultOf {
public:
    using TransitionCondition = std::function<bool(int from)>;

    TransitionCondition Condition;
    std::function<void(T)> Handle;
    std::function<void(T)> OnStart;
    std::function<void(T)> OnEnd;

    StateDefaultOf()
        : Condition([](int) { return true; }), Handle([](T) {}), OnStart([](T) {}), OnEnd([](T) {}) {}
};

using StatesMap = std::map<int, StateDefault>;

// Moves `cur` to `to`: nothing happens for the current id, an unregistered id or a
// refusing Condition; otherwise the old state's OnEnd(to) runs, then the new state's
// OnStart, and only then `cur` becomes `to`. Returns whether the state changed.
// A current id that was never registered is a programming error (std::logic_error,
// thrown before anything runs).
bool TransitionState(const StatesMap& map, int& cur, int to);

// A map and its current id, for owners that want both in one place.
class StateMachine {
public:
    StatesMap& Map() { return map_; }
    int Current() const { return current_; }
    bool Request(int to) { return TransitionState(map_, current_, to); }

private:
    StatesMap map_;
    int current_ = 0;
};

namespace Functions {
// Registers a state that can be entered from any state. A duplicate id throws
// std::invalid_argument and leaves the map unchanged.
void AddState(StatesMap& statesMap, int stateId, std::function<void()> OnStart, std::function<void(int)> OnEnd);
} // namespace Functions

} // namespace Dravik::Source
