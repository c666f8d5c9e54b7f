#include "flow/StateDefault.h"

#include <stdexcept>
#include <string>

namespace Dravik::Source {

StateDefault::StateDefault()
    : Condition([](int) { return true; }), Handle([] {}), OnStart([] {}), OnEnd([](int) {}) {}

bool TransitionState(const StatesMap& map, int& cur, int to) {
    if (to == cur) return false;
    auto next = map.find(to);
    if (next == map.end()) return false;
    auto leaving = map.find(cur);
    if (leaving == map.end())
        throw std::logic_error("state " + std::to_string(cur) + " is current but was never registered");
    if (!next->second.Condition(cur)) return false;
    // Actions that read the owner's state here still see the state being left.
    leaving->second.OnEnd(to);
    next->second.OnStart();
    cur = to;
    return true;
}

namespace Functions {
void AddState(StatesMap& statesMap, int stateId, std::function<void()> OnStart, std::function<void(int)> OnEnd) {
    if (statesMap.count(stateId))
        throw std::invalid_argument("state " + std::to_string(stateId) + " is already registered");
    StateDefault state;
    // An empty action would break the promise that every field can be called.
    if (OnStart) state.OnStart = std::move(OnStart);
    if (OnEnd) state.OnEnd = std::move(OnEnd);
    statesMap.emplace(stateId, std::move(state));
}
} // namespace Functions

} // namespace Dravik::Source
