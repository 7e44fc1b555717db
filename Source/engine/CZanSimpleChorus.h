#pragma once
#include "DelayLine.h"
#include "SettingGlide.h"

/** Stereo chorus: three short lines read by triangle-swept taps at different phase offsets, added to the
    dry pair, which is never reduced. The depth glides to a new setting.

    Below its least depth the chorus adds nothing and its sweep stands still, but its lines go on taking the
    input: a chorus brought in later reads what was just played, not a few milliseconds left over from when it
    last sounded, whose seam with the new input would step the output as it passes the taps.
*/
class CZanSimpleChorus
{
public:
    /** Builds the chorus for a sample rate: lines of 6, 4 and 5 ms, a 0.67 Hz sweep, full depth. */
    explicit CZanSimpleChorus (float sampleRate);

    /** Processes one stereo frame; below a depth of 0.001 the pair passes and the sweep stands still. Call it
        for every frame whatever the depth, so that the depth's glide and the lines move on. */
    void Process (float& left, float& right) noexcept;

    /** Clears the lines. */
    void Clear() noexcept;

    DelayLine lines[3];                ///< A, B and C
    float secondsPerSample;
    float phase = 0.0f;                ///< LFO phase in cycles, in (-0.5, 0.5]
    float increment;                   ///< phase advance per sample
    float sweepWidth = 0.7f;
    float sweepOffset = 0.15f;
    SettingGlide depth;                ///< wet amount

    static constexpr float kMinimumDepth = 0.001f;

private:
    float tap (const DelayLine& line, float offset) const noexcept;
};
