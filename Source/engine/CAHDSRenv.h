#pragma once

#include <cstdint>

/** Attack-hold-decay-sustain-release envelope with exponential segments, ticked at a quarter of the
    sample rate (voices tick it every 4 samples). The fields are public because the player and the
    voice start, release, re-catch and stop envelopes directly.
*/
class CAHDSRenv
{
public:
    /** Values of `state`. */
    enum StateType : int32_t
    {
        stateIdle    = 0,
        stateAttack  = 1,
        stateHold    = 2,
        stateDecay   = 3,
        stateSustain = 4,
        stateRelease = 5
    };

    /** Curve type that means "no shape": Process returns the level whatever the state. */
    static constexpr int32_t curveFlat = 3;

    /** Builds an idle envelope for an output sample rate: all times 0, sustain 1, curve type 0,
        smoothing off, coefficients set up.
    */
    explicit CAHDSRenv (float sampleRate);

    /** Sets the five settings (seconds, sustain 0..1) without recomputing coefficients. */
    void setTimes (float attackSeconds, float holdSeconds, float decaySeconds, float sustainValue, float releaseSeconds) noexcept;

    /** Recomputes every rate, coefficient and base from the settings and `curveType`. */
    void CalcCoefficients() noexcept;

    /** Runs one tick and returns the shaped, scaled value. */
    float Process() noexcept;

    /** Starts the attack from 0 at a fixed level: level and smoothed level = newLevel, smoothing off,
        output 0, hold phase 0.
    */
    void Start (float newLevel) noexcept;

    /** Enters the release segment; times and coefficients stay as they are. */
    void Release() noexcept { state = stateRelease; }

    /** Stops at once: idle, output 0, level 0, hold phase 0. */
    void Stop() noexcept;

    /** Lets the level glide to newLevel through the smoother (legato). */
    void GlideLevel (float newLevel) noexcept;

    /** Decay, sustain and release target ratios by curve type: ln-ratio and offset. */
    struct TargetRatioStruct
    {
        float decayLnRatio, decayOffset, releaseLnRatio, releaseOffset;
    };

    /** Target ratios for a curve type; unknown types get the row of type 1. */
    static TargetRatioStruct getTargetRatios (int32_t type) noexcept;

    /** ln-ratio of the attack segment (ratio 0.3: it aims at 1.3). */
    static constexpr float attackLnRatio = -1.466337f;
    /** Value the attack segment aims at. */
    static constexpr float attackTarget = 1.3f;

    int32_t state = stateIdle;     /**< see StateType */
    int32_t curveType = 0;         /**< 0..5, chooses the target ratios; 3 means no shape */
    float output = 0.0f;           /**< envelope value */
    float level = 0.0f;            /**< gain applied to the value */
    float tickRate;                /**< ticks per second: sampleRate / 4 */
    float holdIncrement = 0.0f;    /**< hold phase per tick */
    float holdPhase = 0.0f;        /**< 0..1 */
    float attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;   /**< segment lengths in ticks (x2) */
    float attackCoef = 0.0f, decayCoef = 0.0f, releaseCoef = 0.0f;   /**< per-tick multipliers */
    float sustainLevel = 1.0f;     /**< sustain in use */
    float attackBase = 0.0f, decayBase = 0.0f, releaseBase = 0.0f;   /**< per-tick addends */
    float attack = 0.0f, hold = 0.0f, decay = 0.0f;                  /**< seconds */
    float sustain = 1.0f;          /**< sustain setting */
    float release = 0.0f;          /**< seconds */
    float smoothedLevel = 0.0f;    /**< level after smoothing */
    float smoothingFeedback = 0.99f;
    float smoothingInput = 0.0099999905f;
    bool smoothing = false;        /**< scale by smoothedLevel instead of level */
};
