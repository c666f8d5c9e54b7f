// Multicast events without arguments. A handler is a comparable delegate: a free
// function, or a member function bound to its object, so that unsubscribing names the
// same handler that subscribed. Every event starts with one do-nothing handler, so
// raising it never meets an empty list; handlers run in subscription order.
// Raising is re-entrant: handlers added while raising run from the next raise on; one
// taken away while raising, before its turn, does not run.
//
// A handler taken away leaves its place empty until the list is next tidied (when half
// of it is empty, and no raise is under way), so nothing moves under a raise and a crowd
// leaving one by one (a level's opponents going) moves no other handler. A long list
// keeps where each handler's earliest entry is, so taking one away is not a search
// through a crowd's handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Dravik {

class Delegate {
public:
    using Thunk = void (*)(void*);

    Delegate() = default;
    // A free function (or a captureless lambda converted to one).
    static Delegate From(void (*fn)()) { return Delegate(reinterpret_cast<void*>(fn), &CallFree); }
    // A member function of `obj`: Delegate::Bind<&Type::HandleX>(this).
    template <auto Method, class T>
    static Delegate Bind(T* obj) {
        return Delegate(obj, [](void* o) { (static_cast<T*>(o)->*Method)(); });
    }

    void operator()() const { if (thunk_) thunk_(object_); }
    bool operator==(const Delegate& o) const { return object_ == o.object_ && thunk_ == o.thunk_; }
    explicit operator bool() const { return thunk_ != nullptr; }
    const void* Object() const { return object_; }

private:
    Delegate(void* object, Thunk thunk) : object_(object), thunk_(thunk) {}
    static void CallFree(void* fn) { reinterpret_cast<void (*)()>(fn)(); }
    void* object_ = nullptr;
    Thunk thunk_ = nullptr;
};

class Event {
public:
    Event();
    void Subscribe(Delegate handler);           // appended; the same handler may subscribe twice
    void Unsubscribe(Delegate handler);         // removes the earliest matching entry, if any
    void UnsubscribeAll(const void* object);    // every handler bound to `object`
    void Raise() const;
    size_t HandlerCount() const { return handlers_.size() - empty_; } // includes the do-nothing handler

    Event& operator+=(Delegate d) { Subscribe(d); return *this; }
    Event& operator-=(Delegate d) { Unsubscribe(d); return *this; }

private:
    // Where a handler's earliest entry is, and how many entries it has.
    struct Entry {
        Delegate handler; // empty: a free slot
        uint32_t at = 0;
        uint32_t count = 0;
    };
    static constexpr size_t kIndexFrom = 32; // shorter lists are searched
    Entry* FindEntry(const Delegate& handler);
    void IndexAdd(const Delegate& handler, uint32_t at);
    void IndexRemove(Entry& e);
    void RebuildIndex();
    void Tidy(); // closes the empty places (never while raising)

    std::vector<Delegate> handlers_; // empty delegates: places left by handlers taken away
    std::vector<Entry> index_;       // open addressing, a power of two long (or none)
    size_t indexed_ = 0;
    size_t empty_ = 0;
    mutable int raising_ = 0;
};

// The do-nothing handler that every event starts with.
void NoOp();

} // namespace Dravik
