#pragma once

#include <cstdint>

/** Linear attack/decay gate for the string exciter: either a triangular pulse that ends by itself
    (ProcessLinear) or a gate that holds at its peak until released (Envelope).
*/
class CPulseGen
{
public:
    /** Values of `state`. */
    enum StateType : int32_t
    {
        stateIdle    = 0,   /**< idle, or holding at the peak */
        stateRising  = 1,
        stateFalling = 2
    };

    /** Builds an idle generator for a sample rate, peak 1. */
    explicit CPulseGen (float sampleRate);

    /** Starts a rise to newPeak over riseSeconds followed (by itself or on release) by a fall to 0 over
        fallSeconds; the first step returns 0.
    */
    void Start (float riseSeconds, float fallSeconds, float newPeak) noexcept;

    /** Enters the falling segment (the voice's release). */
    void Release() noexcept { state = stateFalling; }

    /** One sample of the self-ending triangular pulse; 0 once idle. */
    float ProcessLinear() noexcept;

    /** One sample of the gate that holds at its peak until released. */
    float Envelope() noexcept;

    int32_t state = stateIdle;   /**< see StateType */
    float value = 0.0f;          /**< current gate value */
    float sampleRate;            /**< samples per second */
    float riseStep = 0.0f;       /**< rise per sample */
    float fallStep = 0.0f;       /**< fall per sample */
    float peak = 1.0f;           /**< value where the rise ends */
};

/** A CPulseGen processing member, chosen per note. */
using PulseProcessFunction = float (CPulseGen::*)();
