// Multicast events without arguments. A handler is a comparable delegate: a free
// function, or a member function bound to its object, so that unsubscribing names the
// same handler that subscribed. Every event starts with one do-nothing handler, so
// raising it never meets an empty list; handlers run in subscription order.
// Raising is re-entrant: handlers added while raising run from the next raise on.
#pragma once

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
    size_t HandlerCount() const { return handlers_.size(); } // includes the do-nothing handler

    Event& operator+=(Delegate d) { Subscribe(d); return *this; }
    Event& operator-=(Delegate d) { Unsubscribe(d); return *this; }

private:
    std::vector<Delegate> handlers_;
};

// The do-nothing handler that every event starts with.
void NoOp();

} // namespace Dravik
