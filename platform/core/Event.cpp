#include "platform/core/Event.h"

#include <algorithm>

namespace Dravik {

void NoOp() {}

namespace {
// By the bound object (or the free function) alone: handlers of one object that differ
// in their method share a home and are told apart by comparing them.
size_t HashOf(const Delegate& d) {
    const uint64_t x = reinterpret_cast<uintptr_t>(d.Object()) >> 3;
    return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> 20);
}
} // namespace

Event::Event() { handlers_.push_back(Delegate::From(&NoOp)); }

Event::Entry* Event::FindEntry(const Delegate& handler) {
    if (index_.empty()) return nullptr;
    const size_t mask = index_.size() - 1;
    for (size_t i = HashOf(handler) & mask;; i = (i + 1) & mask) {
        Entry& e = index_[i];
        if (!e.handler) return nullptr;
        if (e.handler == handler) return &e;
    }
}

void Event::IndexAdd(const Delegate& handler, uint32_t at) {
    if (Entry* e = FindEntry(handler)) {
        ++e->count; // the earliest entry stays where it is
        return;
    }
    if ((indexed_ + 1) * 2 > index_.size()) {
        // Grown (and filled again) from the list itself.
        index_.assign(std::max<size_t>(64, index_.size() * 2), Entry{});
        indexed_ = 0;
        for (uint32_t i = 0; i < at; ++i)
            if (handlers_[i]) IndexAdd(handlers_[i], i);
        if (Entry* e = FindEntry(handler)) {
            ++e->count;
            return;
        }
    }
    const size_t mask = index_.size() - 1;
    size_t i = HashOf(handler) & mask;
    while (index_[i].handler) i = (i + 1) & mask;
    index_[i] = Entry{handler, at, 1};
    ++indexed_;
}

void Event::IndexRemove(Entry& gone) {
    // Linear probing without tombstones: later entries of the run move back into the gap.
    const size_t mask = index_.size() - 1;
    size_t hole = static_cast<size_t>(&gone - index_.data());
    index_[hole] = Entry{};
    --indexed_;
    for (size_t i = (hole + 1) & mask; index_[i].handler; i = (i + 1) & mask) {
        const size_t home = HashOf(index_[i].handler) & mask;
        // Moves back when its home is not in the stretch (hole, i].
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            index_[hole] = index_[i];
            index_[i] = Entry{};
            hole = i;
        }
    }
}

void Event::RebuildIndex() {
    index_.clear();
    indexed_ = 0;
    if (handlers_.size() < kIndexFrom) return;
    for (uint32_t i = 0; i < handlers_.size(); ++i)
        if (handlers_[i]) IndexAdd(handlers_[i], i);
}

void Event::Subscribe(Delegate handler) {
    if (!handler) return; // an empty delegate would read as a free place
    handlers_.push_back(handler);
    const auto at = static_cast<uint32_t>(handlers_.size() - 1);
    if (!index_.empty()) IndexAdd(handler, at);
    else if (handlers_.size() >= kIndexFrom) RebuildIndex();
}

void Event::Unsubscribe(Delegate handler) {
    if (!handler) return;
    size_t at = handlers_.size();
    if (Entry* e = FindEntry(handler)) {
        at = e->at;
        if (--e->count == 0) {
            IndexRemove(*e);
        } else {
            // The next entry of the same handler becomes its earliest.
            size_t next = at + 1;
            while (!(handlers_[next] == handler)) ++next;
            e->at = static_cast<uint32_t>(next);
        }
    } else if (index_.empty()) {
        at = static_cast<size_t>(std::find(handlers_.begin(), handlers_.end(), handler) - handlers_.begin());
    }
    if (at >= handlers_.size()) return;
    handlers_[at] = Delegate{};
    ++empty_;
    if (at + 1 == handlers_.size() || empty_ * 2 >= handlers_.size()) Tidy();
}

void Event::UnsubscribeAll(const void* object) {
    for (Delegate& d : handlers_)
        if (d && d.Object() == object) {
            d = Delegate{};
            ++empty_;
        }
    Tidy();
    RebuildIndex();
}

void Event::Tidy() {
    if (raising_ > 0 || empty_ == 0) return;
    if (empty_ * 2 < handlers_.size()) {
        // Only the empty places at the end go: nothing else moves.
        while (!handlers_.empty() && !handlers_.back()) {
            handlers_.pop_back();
            --empty_;
        }
        return;
    }
    std::erase_if(handlers_, [](const Delegate& d) { return !d; });
    empty_ = 0;
    RebuildIndex();
}

void Event::Raise() const {
    // By index over the handlers there now: a handler may subscribe (it runs from the
    // next raise on) or unsubscribe itself or others (their places stay, empty).
    ++raising_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{raising_};
    const size_t n = handlers_.size();
    for (size_t i = 0; i < n; ++i) {
        const Delegate d = handlers_[i];
        d(); // an empty place does nothing
    }
}

} // namespace Dravik
