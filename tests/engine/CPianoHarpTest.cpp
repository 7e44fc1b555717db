/*
 * Tests CPianoHarp: each string's decay coefficient is its undamped value while the key is held,
 * the pedal is down or the string has no damper, and 0.85 otherwise. The tuning table stretches
 * equal temperament by a factor that rises with the note, and each string's delay is derived from
 * its tuned frequency. A body delay line can be switched between a short and a 7 ms length, and
 * Clear resets its write position without lifting held keys.
 */
#include "CPianoHarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    // The undamped coefficient rises linearly from 0.993 at string 0; string 70, for example,
    // gives 0.993 + 70 × 5.6e-5 = 0.99692.
    float undamped (int k) { return 0.993f + static_cast<float> (k) * 5.6e-5f; }
}

TEST (CPianoHarpTest, ConstructionState)
{
    auto harp = std::make_unique<CPianoHarp> (44100.0f);
    EXPECT_FLOAT_EQ (harp->resonanceGain, 0.000625f);
    EXPECT_FALSE (harp->isPedalDown());

    for (int k = 0; k < CPianoHarp::numStrings; ++k)
    {
        EXPECT_FLOAT_EQ (harp->getUndampedCoefficient (k), undamped (k)) << k;
        // Strings 70 and above count as held from construction, so they start undamped, while
        // every lower string starts at 0.85.
        EXPECT_EQ (harp->isHeld (k), k >= 70) << k;
        EXPECT_FLOAT_EQ (harp->getCoefficient (k), k >= 70 ? undamped (k) : 0.85f) << k;
    }

    EXPECT_TRUE (harp->hasBodyDelay());
    EXPECT_EQ (harp->getBodyBufferSize(), 4u * 308u);   // 4 x (int) (0.007 x 44100)
}

TEST (CPianoHarpTest, KeysAndPedalMoveTheDampers)
{
    auto harp = std::make_unique<CPianoHarp> (48000.0f);

    harp->HoldString (10);
    EXPECT_TRUE (harp->isHeld (10));
    EXPECT_FLOAT_EQ (harp->getCoefficient (10), undamped (10));

    harp->ReleaseString (10);
    EXPECT_FALSE (harp->isHeld (10));
    EXPECT_FLOAT_EQ (harp->getCoefficient (10), 0.85f);

    // Pedal down opens every damped string; a key released meanwhile keeps ringing.
    harp->HoldString (20);
    harp->SetPedal (true);
    for (int k = 0; k < 70; ++k)
        EXPECT_FLOAT_EQ (harp->getCoefficient (k), undamped (k)) << k;
    harp->ReleaseString (30);
    // Releasing a key while the pedal is down leaves its string undamped.
    EXPECT_FLOAT_EQ (harp->getCoefficient (30), undamped (30));

    // Pedal up damps every string whose key is not held.
    harp->SetPedal (false);
    for (int k = 0; k < 70; ++k)
        EXPECT_FLOAT_EQ (harp->getCoefficient (k), k == 20 ? undamped (k) : 0.85f) << k;

    // The top strings have no damper, and out-of-range strings are ignored.
    harp->ReleaseString (80);
    EXPECT_FLOAT_EQ (harp->getCoefficient (80), undamped (80));
    EXPECT_TRUE (harp->isHeld (80));
    harp->HoldString (-1);
    harp->HoldString (88);
    harp->ReleaseString (500);
    EXPECT_FALSE (harp->isHeld (-1));
    // A coefficient asked for past the last string reads 0.
    EXPECT_EQ (harp->getCoefficient (88), 0.0f);
}

TEST (CPianoHarpTest, FrequencyTableWithStretch)
{
    struct Case { float hz; int n; float expected; };
    // Frequency is hz × 2^((n − 69) / 12) × (0.995 + n / 12800); at n = 64 the factor is 0.995 +
    // 0.005 = 1, and at n = 69 it is 1.000390625.
    const Case cases[] = {
        { 440.0f, 69, 440.171875f },       // 440 x 1.000390625
        { 440.0f, 64, 329.62756f },        // no stretch at key 64
        { 440.0f, 0, 8.1349201f },
        { 440.0f, 21, 27.407618f },
        { 440.0f, 127, 12605.594f },
        { 430.0f, 69, 430.16797f },
        { 430.0f, 64, 322.13602f },
    };

    for (const auto& c : cases)
    {
        auto harp = std::make_unique<CPianoHarp> (44100.0f);
        harp->SetTuning (c.hz);
        EXPECT_NEAR (harp->getFrequency (c.n), c.expected, c.expected * 2e-7f) << c.hz << " " << c.n;
        const double exact = c.hz * std::pow (2.0, (c.n - 69) / 12.0) * (0.995 + c.n / 12800.0);
        EXPECT_NEAR (harp->getFrequency (c.n), exact, exact * 1e-6) << c.n;
    }

    EXPECT_FLOAT_EQ (CPianoHarp::StretchFactor (0), 0.995f);
    EXPECT_FLOAT_EQ (CPianoHarp::StretchFactor (64), 1.0f);
    EXPECT_FLOAT_EQ (CPianoHarp::StretchFactor (69), 1.000390625f);
    EXPECT_FLOAT_EQ (CPianoHarp::StretchFactor (127), 1.0049219f);
}

TEST (CPianoHarpTest, StringDelaysFollowTheTable)
{
    auto harp = std::make_unique<CPianoHarp> (44100.0f);
    harp->SetTuning (442.0f);

    for (int k : { 0, 48, 87 })
    {
        // String k plays note k + 21, so string 48 is note 69; its delay is half a period in
        // samples minus one, about 22050 / 442.17 − 1 ≈ 48.87.
        const float hz = harp->getFrequency (k + 21);
        EXPECT_FLOAT_EQ (harp->getString (k).delay, 0.5f * 44100.0f / hz - 1.0f) << k;
        // The integer part is the delay truncated toward zero.
        EXPECT_EQ (harp->getString (k).integerDelay, static_cast<int> (harp->getString (k).delay)) << k;
    }

    // Note 69 maps to string 48, whose delay has to stay at least 1 even for a zero frequency.
    harp->setFrequency (69, 0.0f);   // a nonsense frequency leaves a usable record
    EXPECT_GE (harp->getString (48).delay, 1.0f);
}

TEST (CPianoHarpTest, BodyDelayAndClear)
{
    auto harp = std::make_unique<CPianoHarp> (44100.0f);
    harp->SetBodyDelay (false);
    EXPECT_FALSE (harp->hasBodyDelay());
    // Switched off, the body line shrinks to four entries with a delay of 1; switched on it holds
    // 4 × 308, with a delay of 0.007 × 44100 = 308.7.
    EXPECT_EQ (harp->getBodyBufferSize(), 4u);
    EXPECT_FLOAT_EQ (harp->getBodyString().delay, 1.0f);

    harp->SetBodyDelay (true);
    EXPECT_EQ (harp->getBodyBufferSize(), 4u * 308u);
    EXPECT_FLOAT_EQ (harp->getBodyString().delay, 308.7f);

    harp->setResonanceLevel (0.5f);
    // A level of 0.5 leaves the gain at its construction value.
    EXPECT_FLOAT_EQ (harp->resonanceGain, 0.000625f);

    harp->HoldString (5);
    harp->Clear();
    EXPECT_EQ (harp->getBodyString().writeIndex, 0);
    EXPECT_TRUE (harp->isHeld (5));   // clearing silences, it does not lift keys
}
