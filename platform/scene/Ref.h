// Checked references to scene objects and components. The scene owns every object; a
// Ref holds a plain pointer plus a weak token, so code can ask whether the object it
// points at still exists after a restart destroyed it.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/scene/ScenePool.h"

namespace Dravik {

// Base of everything a Ref can point at: carries the liveness token. Scene objects and
// components, and their tokens, live in the scene pool (see ScenePool.h).
class Lifetime {
public:
    Lifetime() : token_(std::allocate_shared<char>(ScenePool::Allocator<char>{}, 0)) {}
    static void* operator new(std::size_t size) { return ScenePool::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ScenePool::Give(block, size); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() = default;
    // Called by the scene when the object is destroyed; Refs to it read as null from now on.
    void Expire() { token_.reset(); }
    bool Expired() const { return !token_; }
    std::weak_ptr<char> Token() const { return token_; }
    // Asks for the token's memory ahead of a sweep that will expire or copy it (the
    // token lives apart from its owner, in a block of its own).
    void PrefetchToken() const { __builtin_prefetch(token_.get(), 1); }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) { if (p) token_ = static_cast<const Lifetime*>(p)->Token(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.GetUnchecked()), token_(o.TokenRef()) {}

    // Null when nothing was assigned or the object was destroyed.
    T* Get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    T* GetUnchecked() const { return ptr_; }
    const std::weak_ptr<char>& TokenRef() const { return token_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

} // namespace Dravik
