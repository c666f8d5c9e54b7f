#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/core/InlineFunction.h"

using namespace Dravik;

// What it holds is called, moved and destroyed exactly once each way: a captured
// shared_ptr's use count shows every copy that is still alive.
TEST(InlineFunction, HoldsMovesAndReleasesItsCallable) {
    auto counter = std::make_shared<int>(0);
    {
        InlineFunction<int(int)> f = [counter](int add) { return *counter += add; };
        EXPECT_EQ(counter.use_count(), 2);
        EXPECT_EQ(f(2), 2);
        InlineFunction<int(int)> g = std::move(f);
        EXPECT_FALSE(f);
        EXPECT_EQ(counter.use_count(), 2) << "moved, not copied";
        EXPECT_EQ(g(3), 5);
        InlineFunction<int(int)> h;
        h = std::move(g);
        EXPECT_EQ(h(1), 6);
        h = [](int) { return -1; };
        EXPECT_EQ(counter.use_count(), 1) << "the old callable goes when replaced";
        EXPECT_EQ(h(0), -1);
        h = nullptr;
        EXPECT_FALSE(h);
    }
    EXPECT_EQ(counter.use_count(), 1);
}
