#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Memo.h"

using namespace Dravik;

// A kept answer is only right if "the same arguments" means the same bits: +0 and -0 are
// equal to == yet lead to different rotations, and a NaN is never == to itself.
TEST(Memo, ComputesAgainExactlyWhenAnArgumentsBitsChange) {
    Memo<Quat, Vec3, float> memo;
    int computed = 0;
    auto get = [&](Vec3 v, float s) {
        return memo.Get([&](Vec3 a, float b) { ++computed; return Quat(a.x, a.y, a.z, b); }, v, s);
    };
    struct Step {
        Vec3 v;
        float s;
        int computedAfter;
    } steps[] = {
        {{1, 2, 3}, 4, 1},         {{1, 2, 3}, 4, 1},        // same bits: kept
        {{1, 2, 3}, 5, 2},         {{1, 2, 3.0000002f}, 5, 3}, // either argument changed
        {{0, 0, 0}, 1, 4},         {{-0.0f, 0, 0}, 1, 5},    // -0 is not +0
        {{NAN, 0, 0}, 1, 6},       {{NAN, 0, 0}, 1, 6},      // the same NaN is the same
        {{1, 2, 3}, 4, 7},                                   // only the last answer is kept
    };
    for (const Step& st : steps) {
        const Quat q = get(st.v, st.s);
        EXPECT_EQ(computed, st.computedAfter) << st.v << " " << st.s;
        EXPECT_EQ(std::signbit(q.x), std::signbit(st.v.x));
        EXPECT_EQ(q.w, st.s);
    }
    memo.Forget();
    get({1, 2, 3}, 4);
    EXPECT_EQ(computed, 8);
}
