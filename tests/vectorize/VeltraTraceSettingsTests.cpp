#include "vectorize/VeltraTraceSettings.h"

#include <gtest/gtest.h>

TEST (VeltraTraceSettings, DefaultRecordHoldsTheDefaults)
{
    VeltraTraceSettings s;
    EXPECT_EQ (0, s.mode);
    EXPECT_EQ (5, s.colors);
    EXPECT_EQ (128, s.threshold);
    EXPECT_EQ (1024, s.detail);
    EXPECT_EQ (8, s.speckles);
    EXPECT_EQ (100, s.smoothing);
    EXPECT_EQ (20, s.simplification);
    EXPECT_EQ (50, s.regionSimplification);
    EXPECT_FALSE (s.removeLightest);
    EXPECT_FALSE (s.invert);
    EXPECT_FALSE (s.shapeCleanup);
}
