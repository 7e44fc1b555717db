#include "CAHDSRenv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct Settings
    {
        float sampleRate, attack, hold, decay, sustain, release;
        int curveType;
    };

    void configure (CAHDSRenv& env, const Settings& s)
    {
        env.curveType = s.curveType;
        env.setTimes (s.attack, s.hold, s.decay, s.sustain, s.release);
        env.CalcCoefficients();
    }

    /** Ticks until the state changes away from `from`; returns the tick count (1-based), -1 if never. */
    int ticksUntilLeaving (CAHDSRenv& env, int from, int limit = 1000000)
    {
        for (int n = 1; n <= limit; ++n)
        {
            env.Process();
            if (env.state != from)
                return n;
        }
        return -1;
    }
}

TEST (CAHDSRenvTest, CoefficientsFollowThePowerOf256Form)
{
    struct Case { Settings s; float attackRate, holdIncrement, attackCoef, attackBase, decayCoef, decayBase, releaseCoef, releaseBase; };
    const Case cases[] = {
        { { 44100.0f, 0.01f, 0.005f, 0.1f, 0.5f, 0.2f, 0 }, 220.5f, 0.01814059f,
          0.99337190f, 0.0086165248f, 0.99583161f, 0.0020837788f, 0.99791366f, -2.0863413e-07f },
        { { 44100.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.1f, 1 }, 22.05f, 0.090702944f,
          0.93565434f, 0.083649352f, 0.99837613f, -0.00032477381f, 0.99918777f, -0.00016244651f },
        { { 48000.0f, 0.02f, 0.0f, 0.2f, 0.25f, 0.3f, 2 }, 480.0f, 0.083333328f,
          0.99694979f, 0.0039652702f, 0.99971879f, -2.8121469e-05f, 0.99872160f, -1.2784004e-07f },
    };

    for (const auto& c : cases)
    {
        CAHDSRenv env (c.s.sampleRate);
        configure (env, c.s);
        SCOPED_TRACE (c.s.curveType);
        EXPECT_FLOAT_EQ (env.tickRate, c.s.sampleRate / 4.0f);
        EXPECT_FLOAT_EQ (env.attackRate, c.attackRate);
        EXPECT_FLOAT_EQ (env.holdIncrement, c.holdIncrement);
        EXPECT_NEAR (env.attackCoef, c.attackCoef, 1e-6f);
        EXPECT_NEAR (env.attackBase, c.attackBase, 1e-7f);
        EXPECT_NEAR (env.decayCoef, c.decayCoef, 1e-6f);
        EXPECT_NEAR (env.decayBase, c.decayBase, 1e-7f);
        EXPECT_NEAR (env.releaseCoef, c.releaseCoef, 1e-6f);
        EXPECT_NEAR (env.releaseBase, c.releaseBase, 1e-9f);
        EXPECT_EQ (env.sustainLevel, c.s.sustain);
    }
}

TEST (CAHDSRenvTest, TargetRatioTable)
{
    struct Case { int type; float dln, doff, rln, roff; };
    const Case cases[] = {
        { 0, -9.2104406f, -0.0001f, -9.2104406f, -0.0001f },
        { 1, -1.7917595f, -0.2f, -1.7917595f, -0.2f },
        { 2, -1.3499267f, -0.35f, -9.2104406f, -0.0001f },
        { 3, -1.7917595f, -0.2f, -1.7917595f, -0.2f },
        { 4, -11.512936f, -0.00001f, -11.512936f, -0.00001f },
        { 5, -13.815512f, -0.000001f, -13.815512f, -0.000001f },
        { 6, -1.7917595f, -0.2f, -1.7917595f, -0.2f },
        { -2, -1.7917595f, -0.2f, -1.7917595f, -0.2f },
    };

    for (const auto& c : cases)
    {
        const auto t = CAHDSRenv::getTargetRatios (c.type);
        EXPECT_EQ (t.decayLnRatio, c.dln) << c.type;
        EXPECT_EQ (t.decayOffset, c.doff) << c.type;
        EXPECT_EQ (t.releaseLnRatio, c.rln) << c.type;
        EXPECT_EQ (t.releaseOffset, c.roff) << c.type;
        // Each ln-ratio is -ln ((1 + r) / r) of its offset's ratio r = -offset.
        EXPECT_NEAR (t.decayLnRatio, -std::log ((1.0 - c.doff) / -c.doff), 1e-5) << c.type;
    }
}

TEST (CAHDSRenvTest, SegmentTickCounts)
{
    // Ticks at which attack, hold and decay end (counted from the start).
    struct Case { Settings s; int attackEnd, holdEnd, decayEnd; };
    const Case cases[] = {
        { { 44100.0f, 0.01f, 0.005f, 0.1f, 0.5f, 0.2f, 0 }, 221, 277, 2325 },
        { { 44100.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.1f, 1 }, 23, 35, 1147 },
        { { 48000.0f, 0.02f, 0.0f, 0.2f, 0.25f, 0.3f, 2 }, 481, 494, 4569 },
    };

    for (const auto& c : cases)
    {
        CAHDSRenv env (c.s.sampleRate);
        configure (env, c.s);
        env.Start (1.0f);

        const int attackTicks = ticksUntilLeaving (env, CAHDSRenv::stateAttack);
        EXPECT_EQ (env.state, CAHDSRenv::stateHold);
        EXPECT_GE (env.output, 1.0f);
        EXPECT_LT (env.output, 1.3f);
        const int holdTicks = ticksUntilLeaving (env, CAHDSRenv::stateHold);
        const int decayTicks = ticksUntilLeaving (env, CAHDSRenv::stateDecay);
        EXPECT_EQ (env.state, CAHDSRenv::stateSustain);

        EXPECT_EQ (attackTicks, c.attackEnd) << c.s.curveType;
        EXPECT_EQ (attackTicks + holdTicks, c.holdEnd) << c.s.curveType;
        EXPECT_EQ (attackTicks + holdTicks + decayTicks, c.decayEnd) << c.s.curveType;
    }
}

TEST (CAHDSRenvTest, ShapeIsMonotonicAndScaledByLevel)
{
    CAHDSRenv env (44100.0f);
    configure (env, { 44100.0f, 0.01f, 0.005f, 0.1f, 0.5f, 0.2f, 0 });
    env.Start (0.5f);

    float previous = 0.0f;
    for (int n = 0; n < 221; ++n)
    {
        const float v = env.Process();
        EXPECT_FLOAT_EQ (v, env.output * 0.5f);
        EXPECT_GT (v, previous);
        previous = v;
    }

    while (env.state == CAHDSRenv::stateHold)
        EXPECT_FLOAT_EQ (env.Process(), previous);

    while (env.state == CAHDSRenv::stateDecay)
    {
        const float v = env.Process();
        EXPECT_LE (v, previous);
        previous = v;
    }

    // Sustain holds at the sustain level until released.
    for (int n = 0; n < 1000; ++n)
        EXPECT_FLOAT_EQ (env.Process(), 0.25f);

    env.Release();
    int ticks = 0;
    float last = 1.0f;
    while (env.state != CAHDSRenv::stateIdle && ticks < 100000)
    {
        last = env.Process();
        ++ticks;
    }

    EXPECT_EQ (ticks, 4079);   // from 0.5 towards -0.0001
    EXPECT_LE (last, 0.0f);
    EXPECT_GT (last, -1e-6f);  // the last value may be slightly negative
    EXPECT_EQ (env.Process(), 0.0f);
}

TEST (CAHDSRenvTest, SustainZeroEndsInSustain)
{
    CAHDSRenv env (44100.0f);
    configure (env, { 44100.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.1f, 1 });
    env.Start (1.0f);

    for (int n = 0; n < 1147; ++n)
        env.Process();

    EXPECT_EQ (env.state, CAHDSRenv::stateSustain);
    EXPECT_EQ (env.Process(), 0.0f);
    EXPECT_EQ (env.state, CAHDSRenv::stateIdle);
}

TEST (CAHDSRenvTest, FlatCurveReturnsLevelWhateverTheState)
{
    CAHDSRenv env (44100.0f);
    configure (env, { 44100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, CAHDSRenv::curveFlat });
    env.level = 0.7f;

    for (int state = CAHDSRenv::stateIdle; state <= CAHDSRenv::stateRelease; ++state)
    {
        env.state = state;
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ (env.Process(), 0.7f);
        EXPECT_EQ (env.state, state);
    }
}

TEST (CAHDSRenvTest, SmoothingGlidesTheLevel)
{
    CAHDSRenv env (44100.0f);
    configure (env, { 44100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0 });
    env.Start (0.2f);

    while (env.state != CAHDSRenv::stateSustain)
        env.Process();

    env.GlideLevel (1.0f);
    EXPECT_TRUE (env.smoothing);
    const float first = env.Process();
    EXPECT_NEAR (first, 1.0f * 0.0099999905f + 0.2f * 0.99f, 1e-6f);

    float v = first;
    for (int n = 0; n < 2000; ++n)
    {
        const float next = env.Process();
        EXPECT_GE (next, v);
        v = next;
    }
    EXPECT_NEAR (v, 1.0f, 1e-3f);
}

TEST (CAHDSRenvTest, StopAndIdle)
{
    CAHDSRenv env (44100.0f);
    EXPECT_EQ (env.state, CAHDSRenv::stateIdle);
    EXPECT_EQ (env.Process(), 0.0f);

    env.Start (1.0f);
    env.Process();
    env.Stop();
    EXPECT_EQ (env.state, CAHDSRenv::stateIdle);
    EXPECT_EQ (env.output, 0.0f);
    EXPECT_EQ (env.level, 0.0f);
    EXPECT_EQ (env.holdPhase, 0.0f);
    EXPECT_EQ (env.Process(), 0.0f);
}

TEST (CAHDSRenvTest, EveryCurveStaysFiniteAndEnds)
{
    for (int type : { 0, 1, 2, 4, 5, 9 })
    {
        for (float seconds : { 0.0f, 0.001f, 0.5f, 10.0f })
        {
            CAHDSRenv env (96000.0f);
            configure (env, { 96000.0f, seconds, seconds, seconds, 0.6f, seconds, type });
            env.Start (1.0f);

            for (int n = 0; n < 20000; ++n)
                ASSERT_TRUE (std::isfinite (env.Process()));

            env.Release();
            int n = 0;
            while (env.state != CAHDSRenv::stateIdle && n < 50000000)
            {
                const float v = env.Process();
                ASSERT_TRUE (std::isfinite (v));
                ASSERT_LE (v, 1.3f);
                ++n;
            }
            EXPECT_EQ (env.state, CAHDSRenv::stateIdle) << type << " " << seconds;
        }
    }
}
