// Vectors compared axis by axis within a tolerance (world units), for the tests of
// placement and motion; each axis that misses is reported on its own.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace Dravik::Testing {

inline void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace Dravik::Testing
