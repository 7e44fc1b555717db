#include "CAHDSRenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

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

    /** (1 + x/256)^256, the envelope's stand-in for exp (x), in double. */
    double power256 (double x) { return std::pow (1.0 + x / 256.0, 256.0); }

    /** The least and the most ticks a segment can take in float. */
    struct TickRange
    {
        int least = 0, most = 0;
    };

    /** Ticks a segment (output = output x coef + base, from `from`) takes until it crosses `threshold`, rising
        or falling. Float rounds each tick's output by up to half a unit in its last place, and those errors add up
        to at most 2^-24 / (1 - coef) for outputs below 2; near its end a segment approaches its threshold slowly,
        so the float code may end it several ticks away from the double one. */
    TickRange segmentTicks (double from, double coef, double base, double threshold, bool falling)
    {
        const double slack = std::ldexp (1.0, -24) / (1.0 - coef);
        const auto count = [&] (double shiftedThreshold)
        {
            double output = from;
            int n = 0;
            do
            {
                output = output * coef + base;
                ++n;
            } while ((falling ? output > shiftedThreshold : output < shiftedThreshold) && n < 100000000);
            return n;
        };
        return falling ? TickRange { count (threshold + slack) - 1, count (threshold - slack) + 1 }
                       : TickRange { count (threshold - slack) - 1, count (threshold + slack) + 1 };
    }

    /** The envelope's coefficients and segment lengths worked out in double from their formulas: rates of
        2 max (0.001, t) ticks, coefficients (1 + (ln-ratio / rate) / 256)^256, the attack aiming at 1.3. */
    struct Reference
    {
        explicit Reference (const Settings& s)
        {
            const double tickRate = s.sampleRate / 4.0;
            const auto ratios = CAHDSRenv::getTargetRatios (s.curveType);
            attackRate = 2.0 * std::max (0.001, (double) s.attack) * tickRate;
            holdIncrement = 1.0 / (std::max (0.001, (double) s.hold) * tickRate);
            const double decayRate = 2.0 * std::max (0.001, (double) s.decay) * tickRate;
            const double releaseRate = 2.0 * std::max (0.001, (double) s.release) * tickRate;
            attackCoef = power256 (-1.466337 / attackRate);
            attackBase = (1.0 - attackCoef) * 1.3;
            decayCoef = power256 (ratios.decayLnRatio / decayRate);
            decayBase = (1.0 - decayCoef) * (s.sustain + ratios.decayOffset);
            releaseCoef = power256 (ratios.releaseLnRatio / releaseRate);
            releaseBase = (1.0 - releaseCoef) * ratios.releaseOffset;
            sustain = s.sustain;
        }

        /** Ticks the attack takes to rise from 0 to 1. */
        TickRange attackTicks() const { return segmentTicks (0.0, attackCoef, attackBase, 1.0, false); }

        /** Ticks the hold takes: its phase counts up to 1. */
        TickRange holdTicks() const
        {
            const int ticks = (int) std::ceil (1.0 / holdIncrement);
            return { ticks - 1, ticks + 1 };
        }

        /** Ticks the decay takes from `from` (where the attack ended) down to the sustain level. */
        TickRange decayTicks (double from) const { return segmentTicks (from, decayCoef, decayBase, sustain, true); }

        /** Ticks the release takes from `from` until it reaches 0. */
        TickRange releaseTicks (double from) const { return segmentTicks (from, releaseCoef, releaseBase, 0.0, true); }

        double attackRate, holdIncrement, attackCoef, attackBase, decayCoef, decayBase, releaseCoef, releaseBase;
        double sustain;
    };

    const Settings referenceCases[] = {
        { 44100.0f, 0.01f, 0.005f, 0.1f, 0.5f, 0.2f, 0 },
        { 44100.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.1f, 1 },
        { 48000.0f, 0.02f, 0.0f, 0.2f, 0.25f, 0.3f, 2 },
    };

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
    // The float code agrees with the double formulas to float's precision; the bases are differences from 1,
    // so their error is that of the coefficient times the target.
    for (const auto& settings : referenceCases)
    {
        SCOPED_TRACE (settings.curveType);
        CAHDSRenv env (settings.sampleRate);
        configure (env, settings);
        const Reference r (settings);
        EXPECT_FLOAT_EQ (env.tickRate, settings.sampleRate / 4.0f);
        EXPECT_NEAR (env.attackRate, r.attackRate, r.attackRate * 1e-6);
        EXPECT_NEAR (env.holdIncrement, r.holdIncrement, r.holdIncrement * 1e-6);
        EXPECT_NEAR (env.attackCoef, r.attackCoef, 1e-6);
        EXPECT_NEAR (env.attackBase, r.attackBase, 1.3e-6);
        EXPECT_NEAR (env.decayCoef, r.decayCoef, 1e-6);
        EXPECT_NEAR (env.decayBase, r.decayBase, 1e-6);
        EXPECT_NEAR (env.releaseCoef, r.releaseCoef, 1e-6);
        const double releaseTarget = CAHDSRenv::getTargetRatios (settings.curveType).releaseOffset;
        EXPECT_NEAR (env.releaseBase, r.releaseBase, 1e-6 * std::fabs (releaseTarget));
        EXPECT_EQ (env.sustainLevel, settings.sustain);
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
    for (const auto& settings : referenceCases)
    {
        SCOPED_TRACE (settings.curveType);
        CAHDSRenv env (settings.sampleRate);
        configure (env, settings);
        env.Start (1.0f);
        const Reference r (settings);

        const int attackTicks = ticksUntilLeaving (env, CAHDSRenv::stateAttack);
        EXPECT_EQ (env.state, CAHDSRenv::stateHold);
        EXPECT_GE (env.output, 1.0f);
        EXPECT_LT (env.output, 1.3f);
        // The decay starts where the attack's last tick left the output: a tick more or less of the attack there
        // moves the decay's end by many ticks.
        const double decayStart = env.output;
        const int holdTicks = ticksUntilLeaving (env, CAHDSRenv::stateHold);
        const int decayTicks = ticksUntilLeaving (env, CAHDSRenv::stateDecay);
        EXPECT_EQ (env.state, CAHDSRenv::stateSustain);

        for (auto [what, ticks, range] : { std::tuple { "attack", attackTicks, r.attackTicks() },
                                           { "hold", holdTicks, r.holdTicks() },
                                           { "decay", decayTicks, r.decayTicks (decayStart) } })
        {
            EXPECT_GE (ticks, range.least) << what;
            EXPECT_LE (ticks, range.most) << what;
        }
    }
}

TEST (CAHDSRenvTest, ShapeIsMonotonicAndScaledByLevel)
{
    CAHDSRenv env (44100.0f);
    configure (env, referenceCases[0]);
    env.Start (0.5f);
    const Reference reference (referenceCases[0]);

    float previous = 0.0f;
    while (env.state == CAHDSRenv::stateAttack)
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

    // From the sustain level 0.5 towards -0.0001.
    EXPECT_GE (ticks, reference.releaseTicks (0.5).least);
    EXPECT_LE (ticks, reference.releaseTicks (0.5).most);
    EXPECT_LE (last, 0.0f);
    EXPECT_GT (last, -1e-6f);  // the last value may be slightly negative
    EXPECT_EQ (env.Process(), 0.0f);
}

TEST (CAHDSRenvTest, SustainZeroEndsInSustain)
{
    CAHDSRenv env (44100.0f);
    configure (env, referenceCases[1]);
    env.Start (1.0f);

    while (env.state != CAHDSRenv::stateSustain && env.state != CAHDSRenv::stateIdle)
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
