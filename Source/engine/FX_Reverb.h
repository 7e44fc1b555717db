#pragma once
#include "DelayLine.h"
#include "RelaxedAtomic.h"
#include "SettingGlide.h"

#include <atomic>
#include <cstdint>

/** Plate-style reverb: four input all-pass diffusers feed two cross-coupled tanks, each two all-passes,
    a damping low-pass and a delay; the left output is tank A's damped signal, the right tank B's.

    It also mixes the ping-pong delay's taps into the pair before feeding itself from it.

    Every line is allocated once, at its length for the largest size. A size change from any thread only
    publishes the new size; the audio thread applies it between two samples by changing the lines'
    lengths and clearing them, so no line is ever resized or freed under the render.

    Clearing the lines cuts the tail, which would step the output: the audio thread first fades the wet part
    out over a few milliseconds, applies the size in its silence and fades the new tail in. The level, the
    decay and the damping glide to a new setting.
*/
class FX_Reverb
{
public:
    /** Builds the reverb for a sample rate with lines sized for the size factor 1.0. */
    explicit FX_Reverb (float sampleRate);

    /** Asks for new line lengths for a size factor (0.5 .. 1.5; limited to that range's top) and an
        emptied tail. Safe on any thread, the audio thread included: it never allocates and never waits.
        The render applies it once it has faded the wet part out, or at its first sample if no sound has
        passed yet. */
    void MakeRevBuffers (float size) noexcept;

    /** Processes one stereo frame: adds the delay taps (tapLeft, tapRight) at tapLevel, then the tail. The
        tail takes in the frame scaled by inputGain (a fade the whole output goes through later, so that what
        changes while it is silent never reaches the tail at full level); 1 leaves it as it is. */
    void Process (float& left, float& right, float tapLeft, float tapRight, float tapLevel, float inputGain = 1.0f) noexcept;

    /** Empties every line; the damping states stay. */
    void Clear() noexcept;

    /** Sets both tanks' damping from the normalised setting v (1 holds the damping state). */
    void SetDamp (float v) noexcept;

    /** Length of a line of base length base for a size factor, as the render applies it. */
    static std::int32_t lineLength (float lengthScale, int base, float size) noexcept;

    float lengthScale;                         ///< sample rate / 32768
    SettingGlide level;                        ///< wet level
    SettingGlide decay;                        ///< tank feedback
    DelayLine D1, D2, D3, D4;                  ///< input diffusers
    DelayLine A1, A2;                          ///< tank A all-passes
    DelayLine B1, B2;                          ///< tank B all-passes
    DelayLine A3, B3;                          ///< tank delays
    float dampStateA = 0.0f;
    SettingGlide dampA;
    SettingGlide dampInputA;
    float dampStateB = 0.0f;
    SettingGlide dampB;
    SettingGlide dampInputB;

    /** The factor the wet part is scaled by: below 1 only while a size change fades it out and in. Audio
        thread. */
    float sizeFadeGain() const noexcept { return wetFade; }

    static constexpr float kMaxSize = 1.5f;
    static constexpr float kSizeFadeSeconds = 0.01f;
    static constexpr int kNumLines = 10;

    /** Base lengths in member order D1, D2, D3, D4, A1, A2, B1, B2, A3, B3. */
    static constexpr int kBaseLengths[kNumLines] = { 123, 245, 725, 1156, 1975, 2274, 2156, 1856, 3123, 2945 };

private:
    void applySize (float size) noexcept;
    float advanceSizeFade() noexcept;

    DelayLine* lines[kNumLines];
    std::atomic<float> requestedSize { 1.0f };
    std::atomic<std::uint32_t> requestCount { 0 };
    std::uint32_t appliedCount = 0;
    float wetFade = 1.0f;            // audio thread from here on
    float wetFadeStep;
    bool fadingForSize = false;      // the wet part is fading out towards a size change
    bool passedSound = false;
};
