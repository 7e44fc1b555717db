#pragma once

#include "WLF_Voice.h"

/** Renders up to four sine-body voices side by side (WLF_Voice::canRunSideBySide), one lane each.

    A lone sine body is bound by its one-pole filter's recursion: every frame waits for the last. Four voices
    in the lanes of one vector pay that wait once for all four, and their sines and pickup curves are computed
    four at a time. Each lane runs exactly the operations WLF_Voice::ProcessBlock runs for that voice, so
    every voice's output and state come out bit for bit as if it had rendered alone.

    Audio thread only: no allocation, no waiting.
*/
class WLF_VoiceLanes
{
public:
    /** Lanes run at once. */
    static constexpr int numLanes = 4;

    /** The most frames one call renders. */
    static constexpr int maxFrames = 64;

    /** Renders numFrames frames (1..maxFrames) of numVoices voices (1..numLanes) that can run side by side.
        Voice k's output for frame i goes to out[i * numLanes + k] (out holds maxFrames * numLanes floats);
        framesSounded[k] gets how many frames it sounded, from the first: a voice that ends stops there and
        is free afterwards, as ProcessBlock leaves it. The frames of the output past that are not meant to
        be read.
    */
    static void render (WLF_Voice* const* voices, int numVoices, int numFrames, float* out, int* framesSounded) noexcept;

private:
    WLF_VoiceLanes() = delete;
};
