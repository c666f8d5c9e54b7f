// A callable kept inside the object, never on the heap: for callbacks made in the middle
// of play (a tween started by a pick-up) where a std::function with a few captured values
// would allocate. A callable larger than the room does not compile. Move-only.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Dravik {

template <class Signature, std::size_t Room = 80>
class InlineFunction;

template <class R, class... Args, std::size_t Room>
class InlineFunction<R(Args...), Room> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
    InlineFunction(F&& f) { // NOLINT: converts like std::function does
        using T = std::decay_t<F>;
        static_assert(sizeof(T) <= Room, "this callable does not fit: capture less, or give more room");
        static_assert(alignof(T) <= alignof(std::max_align_t));
        static_assert(std::is_nothrow_move_constructible_v<T>);
        ::new (static_cast<void*>(room_)) T(std::forward<F>(f));
        ops_ = &kOps<T>;
    }
    InlineFunction(InlineFunction&& other) noexcept { Take(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    R operator()(Args... args) const { return ops_->call(const_cast<unsigned char*>(room_), std::forward<Args>(args)...); }
    void Reset() {
        if (ops_) ops_->destroy(room_);
        ops_ = nullptr;
    }

private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void (*move)(void* to, void* from); // and destroys `from`
        void (*destroy)(void*);
    };
    template <class T>
    static constexpr Ops kOps = {
        [](void* p, Args&&... a) -> R { return (*static_cast<T*>(p))(std::forward<Args>(a)...); },
        [](void* to, void* from) {
            ::new (to) T(std::move(*static_cast<T*>(from)));
            static_cast<T*>(from)->~T();
        },
        [](void* p) { static_cast<T*>(p)->~T(); }};

    void Take(InlineFunction& other) {
        if (!other.ops_) return;
        other.ops_->move(room_, other.room_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char room_[Room];
    const Ops* ops_ = nullptr;
};

} // namespace Dravik
