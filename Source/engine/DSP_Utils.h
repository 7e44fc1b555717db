#pragma once

#include <cstdint>

/** Small numeric helpers shared by the engine's signal-processing classes. */
namespace DSP_Utils
{
    /** Returns a uniform random float in [low, high): one draw of a Mersenne Twister seeded from the
        system's random device. Not for the audio thread (it reads a device file); the engine calls it
        at construction with the range 0..0.99.
    */
    float RandGen (float low, float high);

    /** The engine's control-rate exponential: (1 + x/256)^256 in double, by eight squarings.
        Close to exp (x) for small x and much cheaper; every coefficient that is recomputed while notes
        play uses it so that the engine's numbers stay reproducible.
    */
    double Exp256 (double x);
}
