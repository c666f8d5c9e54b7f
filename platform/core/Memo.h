// The last answer of a pure function, kept with the bits of the arguments it was given.
// Asked again with the same bits it gives the kept answer without computing: a rotation
// a character faces while it runs straight, a heading that only changes with the finger.
// Bits, not ==, decide: -0 and +0 may lead to different answers, and a NaN argument
// must not look new every time. Arguments are plain values (floats, Vec3, Quat, ...).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Dravik {

template <typename Result, typename... Args>
class Memo {
    static_assert((std::is_trivially_copyable_v<Args> && ...), "arguments are compared by their bits");
    static constexpr size_t kKeyBytes = (sizeof(Args) + ... + 0);

public:
    // compute(args...) the first time and whenever an argument's bits changed.
    template <typename Compute>
    const Result& Get(Compute&& compute, const Args&... args) {
        unsigned char key[kKeyBytes];
        size_t at = 0;
        ((std::memcpy(key + at, &args, sizeof(Args)), at += sizeof(Args)), ...);
        if (!kept_ || std::memcmp(key, key_, kKeyBytes) != 0) {
            value_ = compute(args...);
            std::memcpy(key_, key, kKeyBytes);
            kept_ = true;
        }
        return value_;
    }
    // Forgets the answer: the next Get computes.
    void Forget() { kept_ = false; }

private:
    unsigned char key_[kKeyBytes] = {};
    bool kept_ = false;
    Result value_{};
};

} // namespace Dravik
