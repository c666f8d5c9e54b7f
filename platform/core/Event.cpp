#include "platform/core/Event.h"

#include <algorithm>

namespace Dravik {

void NoOp() {}

Event::Event() { handlers_.push_back(Delegate::From(&NoOp)); }

void Event::Subscribe(Delegate handler) { handlers_.push_back(handler); }

void Event::Unsubscribe(Delegate handler) {
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it != handlers_.end()) handlers_.erase(it);
}

void Event::UnsubscribeAll(const void* object) {
    std::erase_if(handlers_, [object](const Delegate& d) { return d.Object() == object; });
}

void Event::Raise() const {
    // Walk a snapshot by count so a handler may unsubscribe itself or others safely;
    // an index past the live list means someone was removed and the walk stops there.
    size_t n = handlers_.size();
    for (size_t i = 0; i < n && i < handlers_.size(); ++i) {
        Delegate d = handlers_[i];
        d();
    }
}

} // namespace Dravik
