#include "DSP_Utils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DSP_UtilsTest, Exp256IsThePowerOf256Form)
{
    for (double x : { -13.815512, -1.466337, -0.5, 0.0, 0.057762, 0.693147, 1.386294 })
    {
        EXPECT_NEAR (DSP_Utils::Exp256 (x), std::pow (1.0 + x / 256.0, 256.0), 1e-12 * std::pow (1.0 + x / 256.0, 256.0)) << x;
        // Close to the true exponential for small arguments, not equal to it.
        EXPECT_NEAR (DSP_Utils::Exp256 (x), std::exp (x), 0.6 * std::exp (x) * x * x / 256.0 + 1e-12) << x;
    }

    EXPECT_EQ (DSP_Utils::Exp256 (0.0), 1.0);
    EXPECT_NEAR (DSP_Utils::Exp256 (0.693147), 1.9981271, 1e-6);   // an octave comes out a little flat
}

TEST (DSP_UtilsTest, RandGenStaysInItsRange)
{
    float lowest = 1.0f, highest = 0.0f;

    for (int i = 0; i < 200; ++i)
    {
        const float v = DSP_Utils::RandGen (0.0f, 0.99f);
        EXPECT_GE (v, 0.0f);
        EXPECT_LT (v, 0.99f);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    // Seeded afresh on every call, so values spread over the range.
    EXPECT_LT (lowest, 0.2f);
    EXPECT_GT (highest, 0.8f);
}
