/*
 * Implements the envelope as a per-tick state machine. setTimes only stores the settings, and
 * CalcCoefficients turns them and curveType into a multiplier and an addend per segment. Process
 * reads only those, so CalcCoefficients must run after any change of settings or curve type.
 * Start, Release, Stop and GlideLevel change the state and the level between ticks.
 */
#include "CAHDSRenv.h"

#include "DSP_Utils.h"

#include <algorithm>

namespace
{
    // Shortest segment: keeps every rate finite and every attack free of clicks.
    constexpr float kMinimumSeconds = 0.001f;
    // Envelopes tick once every this many samples.
    constexpr float kSamplesPerTick = 4.0f;
}

CAHDSRenv::CAHDSRenv (float sampleRate)
    : tickRate (sampleRate / kSamplesPerTick)
{
    CalcCoefficients();
}

void CAHDSRenv::setTimes (float attackSeconds, float holdSeconds, float decaySeconds, float sustainValue, float releaseSeconds) noexcept
{
    attack = attackSeconds;
    hold = holdSeconds;
    decay = decaySeconds;
    sustain = sustainValue;
    release = releaseSeconds;
}

CAHDSRenv::TargetRatioStruct CAHDSRenv::getTargetRatios (int32_t type) noexcept
{
    // ln-ratio = -ln ((1 + r) / r) and offset = -r for a target ratio r; a small r gives a segment that
    // ends close to its target, a large one a more linear segment.
    static constexpr TargetRatioStruct table[] =
    {
        { -9.2104406f,  -0.0001f,    -9.2104406f,  -0.0001f },
        { -1.7917595f,  -0.2f,       -1.7917595f,  -0.2f },
        { -1.3499267f,  -0.35f,      -9.2104406f,  -0.0001f },
        { -1.7917595f,  -0.2f,       -1.7917595f,  -0.2f },
        { -11.512936f,  -0.00001f,   -11.512936f,  -0.00001f },
        { -13.815512f,  -0.000001f,  -13.815512f,  -0.000001f }
    };

    // Any type outside 0..5 falls back to row 1.
    if (type < 0 || type > 5)
        return table[1];

    return table[type];
}

void CAHDSRenv::CalcCoefficients() noexcept
{
    // Segment times are floored at 1 ms before conversion. For example, an attack of 0.01 s at
    // 48000 Hz gives a tickRate of 12000 and an attackRate of 2 * 0.01 * 12000 = 240.
    attackRate = 2.0f * std::max (kMinimumSeconds, attack) * tickRate;
    // The hold lasts hold * tickRate ticks. For example, 0.1 s at 12000 ticks per second is 1200
    // ticks.
    holdIncrement = 1.0f / (std::max (kMinimumSeconds, hold) * tickRate);
    decayRate = 2.0f * std::max (kMinimumSeconds, decay) * tickRate;
    releaseRate = 2.0f * std::max (kMinimumSeconds, release) * tickRate;
    sustainLevel = sustain;

    attackCoef = static_cast<float> (DSP_Utils::Exp256 (static_cast<double> (attackLnRatio) / attackRate));
    // output * coef + (1 - coef) * 1.3 approaches 1.3 geometrically, so output crosses 1.0 and
    // ends the attack in a finite number of ticks.
    attackBase = (1.0f - attackCoef) * attackTarget;

    const TargetRatioStruct ratios = getTargetRatios (curveType);
    decayCoef = static_cast<float> (DSP_Utils::Exp256 (static_cast<double> (ratios.decayLnRatio) / decayRate));
    releaseCoef = static_cast<float> (DSP_Utils::Exp256 (static_cast<double> (ratios.releaseLnRatio) / releaseRate));
    // The decay aims at sustain plus a negative offset, so it crosses the sustain level instead of
    // only approaching it. The release likewise aims below 0, so it reaches 0.
    decayBase = (1.0f - decayCoef) * (sustainLevel + ratios.decayOffset);
    releaseBase = (1.0f - releaseCoef) * ratios.releaseOffset;
}

float CAHDSRenv::Process() noexcept
{
    // A flat curve ignores the state, even idle, and also bypasses smoothing.
    if (curveType == curveFlat)
        return level;

    switch (state)
    {
        case stateIdle:
            return 0.0f;

        case stateAttack:
            output = output * attackCoef + attackBase;
            if (output >= 1.0f)
                state = stateHold;
            break;

        case stateHold:
            holdPhase += holdIncrement;
            if (holdPhase >= 1.0f)
                state = stateDecay;
            break;

        case stateDecay:
            output = output * decayCoef + decayBase;
            if (sustainLevel >= output)
                state = stateSustain;
            break;

        case stateSustain:
            output = sustainLevel;
            // A sustain of 0 or less ends the note as soon as the decay reaches it.
            if (output <= 0.0f)
                state = stateIdle;
            break;

        case stateRelease:
            output = output * releaseCoef + releaseBase;
            if (0.0f >= output)
                state = stateIdle;
            break;

        default:
            break;
    }

    if (smoothing)
    {
        // This is a one-pole smoother: each tick moves the smoothed level about 1% of the way to
        // level.
        smoothedLevel = level * smoothingInput + smoothedLevel * smoothingFeedback;
        return output * smoothedLevel;
    }

    return output * level;
}

void CAHDSRenv::Start (float newLevel) noexcept
{
    level = newLevel;
    smoothedLevel = newLevel;
    // Smoothing is off, so a new note takes its level at once. Only GlideLevel slides it.
    smoothing = false;
    state = stateAttack;
    output = 0.0f;
    holdPhase = 0.0f;
}

void CAHDSRenv::Stop() noexcept
{
    state = stateIdle;
    output = 0.0f;
    level = 0.0f;
    holdPhase = 0.0f;
}

void CAHDSRenv::GlideLevel (float newLevel) noexcept
{
    level = newLevel;
    // smoothedLevel is left as it was, so the glide starts from the level in use.
    smoothing = true;
}
