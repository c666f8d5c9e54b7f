// The pool that scene objects, components and their tokens live in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/scene/ScenePool.h"

namespace Dravik {
namespace {

TEST(BlockPool, BlocksOfEverySizeAreApartAlignedAndTakenBackLastFirst) {
    // Sizes on and around the steps, the largest pooled size and one past it (the
    // ordinary heap), many of each so that several slabs are carved.
    const std::vector<std::size_t> sizes = {1, 15, 16, 17, 40, 48, 200, 1000, BlockPool::kLargest,
                                            BlockPool::kLargest + 1, 5000};
    BlockPool pool;
    struct Held {
        unsigned char* at;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Held> held;
    for (int round = 0; round < 200; ++round)
        for (std::size_t size : sizes) {
            auto* p = static_cast<unsigned char*>(pool.Take(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            const auto fill = static_cast<unsigned char>(held.size() * 7 + 1);
            std::memset(p, fill, size);
            held.push_back({p, size, fill});
        }
    // No block overlaps another: each still holds its own bytes.
    for (const Held& h : held)
        ASSERT_TRUE(std::all_of(h.at, h.at + h.size, [&](unsigned char b) { return b == h.fill; })) << h.size;
    // The pooled ones were counted; the large ones went to the ordinary heap.
    EXPECT_EQ(pool.Takes(), 200u * 9u);

    // Given back, a block of a size is what the next take of that size gets.
    for (const Held& h : held) pool.Give(h.at, h.size);
    // 33 to 48 bytes share a size class (40 and 48 here).
    const Held& last = *std::find_if(held.rbegin(), held.rend(), [](const Held& h) { return h.size > 32 && h.size <= 48; });
    EXPECT_EQ(last.size, 48u);
    EXPECT_EQ(pool.Take(33), last.at);
    pool.Give(last.at, 33);
}

} // namespace
} // namespace Dravik
