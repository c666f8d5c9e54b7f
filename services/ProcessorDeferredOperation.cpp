/*
 * Keeps a list of waiting actions and walks it once per frame update. The Add overloads fill an
 * Item and pass it to Append; OnFrame counts time and frames on each item and runs those whose
 * counts are met. During the walk items are only marked as removed, and Compact erases them at its
 * end, so an item is not freed under its own running action.
 */
#include "services/ProcessorDeferredOperation.h"

#include <algorithm>
#include <exception>
#include <string>

#include "flow/LayerDefault.h"
#include "platform/core/Time.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

uint64_t DeferredAction::NextId() {
    static uint64_t next = 0;
    // Counting starts at 1 because id 0 marks a delegate when two actions are compared.
    return ++next;
}

void ProcessorDeferredOperation::OnConstruct() {
    Default = this;
    items_.reserve(32);
}

void ProcessorDeferredOperation::OnDestroy() {
    if (Default == this) Default = nullptr;
}

void ProcessorDeferredOperation::Append(Item item) { items_.push_back(std::make_unique<Item>(std::move(item))); }

void ProcessorDeferredOperation::Add(DeferredAction action, bool triggerOnce, bool isUnscaledDelta, float triggerPeriod) {
    Item item;
    item.action = std::move(action);
    item.triggerOnce = triggerOnce;
    item.isUnscaledDelta = isUnscaledDelta;
    item.triggerPeriod = triggerPeriod;
    Append(std::move(item));
}

// The int 1 selects the frame-count overload.
void ProcessorDeferredOperation::Add(DeferredAction action, bool triggerOnce) { Add(std::move(action), triggerOnce, 1); }

void ProcessorDeferredOperation::Add(DeferredAction action, bool triggerOnce, int triggerPeriodFrames) {
    Item item;
    item.action = std::move(action);
    item.triggerOnce = triggerOnce;
    item.triggerPeriodFrames = triggerPeriodFrames;
    Append(std::move(item));
}

void ProcessorDeferredOperation::Remove(const DeferredAction& action) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const std::unique_ptr<Item>& i) { return !i->removed && i->action == action; });
    if (it == items_.end()) return;
    if (walking_) {
        // The item may be the one running right now: erase it when the walk ends.
        (*it)->removed = true;
        anyRemoved_ = true;
    } else {
        items_.erase(it);
    }
}

size_t ProcessorDeferredOperation::Count() const {
    return static_cast<size_t>(
        std::count_if(items_.begin(), items_.end(), [](const std::unique_ptr<Item>& i) { return !i->removed; }));
}

void ProcessorDeferredOperation::Compact() {
    if (!anyRemoved_) return;
    anyRemoved_ = false;
    std::erase_if(items_, [](const std::unique_ptr<Item>& i) { return i->removed; });
}

void ProcessorDeferredOperation::OnFrame() {
    const float realDelta = Time().realDeltaTime;
    walking_ = true;
    // The count is read at every step: items added by an action run in this same walk.
    for (size_t i = 0; i < items_.size(); ++i) {
        Item* item = items_[i].get();
        if (item->removed) continue;
        // Both limits must be met; one left at 0 is met from the start. With N = 1 the first
        // update counts 1 and the second runs the action; with 0.05 s at 0.02 s a frame, three
        // updates count up to 0.06 and the fourth runs it.
        if (item->triggerPeriod > item->curPeriodBuffer || item->triggerPeriodFrames > item->curFramesBuffer) {
            item->curPeriodBuffer += item->isUnscaledDelta ? realDelta : LayerDefault::DeltaTime();
            item->curFramesBuffer += 1;
            continue;
        }
        // The overshoot is dropped: 0.06 counted against 0.05 restarts from 0, not from 0.01.
        item->curPeriodBuffer = 0;
        item->curFramesBuffer = 0;
        try {
            item->action();
            // Marked only after the action returns, so while it runs Count still includes the item
            // and Remove can find it.
            if (item->triggerOnce) item->removed = true;
        } catch (const std::exception& e) {
            item->removed = true;
            ProcessorDebug::LogError(this, std::string(e.what()) + " ::: in a deferred action");
        } catch (...) {
            item->removed = true;
            ProcessorDebug::LogError(this, "unknown error ::: in a deferred action");
        }
        if (item->removed) anyRemoved_ = true;
    }
    walking_ = false;
    Compact();
}

} // namespace Dravik::Source
