#include "CPulseGen.h"

#include <cmath>

CPulseGen::CPulseGen (float rate)
    : sampleRate (rate)
{
}

void CPulseGen::Start (float riseSeconds, float fallSeconds, float newPeak) noexcept
{
    riseStep = 1.0f / (sampleRate * riseSeconds);
    fallStep = 1.0f / (sampleRate * fallSeconds);
    peak = newPeak;
    value = -riseStep;   // the first step lands on 0
    state = stateRising;
}

float CPulseGen::ProcessLinear() noexcept
{
    switch (state)
    {
        case stateRising:
            value += riseStep;
            if (value >= peak)
                state = stateFalling;
            return value;

        case stateFalling:
            value -= fallStep;
            if (value <= 0.0f)
            {
                state = stateIdle;
                // A zero fall time makes the step infinite: the pulse then ends at 0 in one step
                // instead of passing an infinite value into the strings.
                if (! std::isfinite (value))
                    value = 0.0f;
            }
            return value;

        default:
            value = 0.0f;
            return 0.0f;
    }
}

float CPulseGen::Envelope() noexcept
{
    switch (state)
    {
        case stateRising:
            value += riseStep;
            if (value >= peak)
            {
                value = peak;
                state = stateIdle;
            }
            return value;

        case stateFalling:
            value -= fallStep;
            if (value <= 0.0f)
            {
                state = stateIdle;
                value = 0.0f;
            }
            return value;

        default:
            return value;
    }
}
