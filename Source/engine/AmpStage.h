#pragma once
#include "FFTConvolver.h"

/** The amplifier stage, run over a whole block of the mono chain's output: overdrive, then the cabinet. */
namespace AmpStage
{
    /** Drive settings below this leave the signal clean. */
    constexpr float kMinimumDrive = 0.001f;

    /** Overdrives n samples in place with drive d (0..1): a blend, by d, of a doubly saturated copy with
        the clean signal, lowered by up to 6 dB at d = 1. Below kMinimumDrive nothing changes. */
    void ApplyDrive (float* samples, int n, float drive) noexcept;

    /** Drives n samples in place, then convolves them with the cabinet in place. */
    void Process (float* samples, int n, float drive, fftconvolver::FFTConvolver& cabinet) noexcept;
}
