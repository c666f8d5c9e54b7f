// The game's one timer service: runs actions after a number of frame updates, or after
// seconds of game time (which stretch in slow motion) or of real time, once or
// repeatedly. One per scene, reached through Default (set when it is constructed); it
// works in its frame update. An action that throws is logged and dropped; the walk
// goes on. Add and Remove may be called from inside a running action.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

// An action without arguments that Remove can find again. A Delegate (a free function,
// or a member function bound to its object) equals any other Delegate naming the same
// function and object. A closure gets an identity when it is wrapped: copies of that
// wrapped action are equal, a separately wrapped closure never is.
class DeferredAction {
public:
    DeferredAction() = default;
    DeferredAction(Delegate d) : delegate_(d) {}
    template <class F>
        requires(std::invocable<F&> && !std::is_same_v<std::remove_cvref_t<F>, DeferredAction> &&
                 !std::is_same_v<std::remove_cvref_t<F>, Delegate>)
    DeferredAction(F&& f) : closure_(std::forward<F>(f)), id_(NextId()) {}

    void operator()() const {
        if (closure_) closure_();
        else delegate_();
    }
    bool operator==(const DeferredAction& o) const {
        return id_ == o.id_ && (id_ != 0 || delegate_ == o.delegate_);
    }
    explicit operator bool() const { return static_cast<bool>(closure_) || static_cast<bool>(delegate_); }

private:
    static uint64_t NextId();
    Delegate delegate_;
    std::function<void()> closure_;
    uint64_t id_ = 0; // 0 for a delegate
};

class ProcessorDeferredOperation : public Dravik::Component {
    DRAVIK_COMPONENT(ProcessorDeferredOperation)
public:
    struct Item {
        DeferredAction action;
        bool triggerOnce = false;
        bool isUnscaledDelta = false;  // count real seconds instead of game seconds
        float triggerPeriod = 0;       // seconds to count before it runs
        int triggerPeriodFrames = 0;   // frame updates to count before it runs
        float curPeriodBuffer = 0;     // seconds counted since added or last run
        int curFramesBuffer = 0;       // frame updates counted since added or last run
        bool removed = false;          // dropped during a walk; erased when the walk ends
    };

    static inline ProcessorDeferredOperation* Default = nullptr;

    // Runs after `triggerPeriod` seconds (game clock, or real time when isUnscaledDelta).
    void Add(DeferredAction action, bool triggerOnce, bool isUnscaledDelta, float triggerPeriod);
    // Runs at the second frame update from now (and every second one when repeating).
    void Add(DeferredAction action, bool triggerOnce);
    // Runs at the (N + 1)-th frame update from now, N = triggerPeriodFrames.
    void Add(DeferredAction action, bool triggerOnce, int triggerPeriodFrames);
    void Add(DeferredAction action, bool triggerOnce, bool isUnscaledDelta) = delete; // a period is missing
    // Removes the earliest item with this action; nothing when there is none.
    void Remove(const DeferredAction& action);

    size_t Count() const; // items waiting
    const std::vector<std::unique_ptr<Item>>& Items() const { return items_; }

    void OnConstruct() override;
    void OnDestroy() override;
    void OnFrame() override;

private:
    void Append(Item item);
    void Compact();

    // Items are held by pointer so that an action may add items (and grow the list)
    // while it runs.
    std::vector<std::unique_ptr<Item>> items_;
    bool walking_ = false;
    bool anyRemoved_ = false;
};

} // namespace Dravik::Source
