/*
 * Runs the amplifier stage in place over one block. Process saturates the samples with ApplyDrive,
 * then passes them through the cabinet convolver.
 */
#include "AmpStage.h"

#include <cmath>

namespace AmpStage
{

void ApplyDrive (float* samples, int n, float drive) noexcept
{
    // The negated comparison also returns for a NaN drive, leaving the samples untouched.
    if (! (drive >= kMinimumDrive))
        return;

    const float clean = 1.0f - drive;
    const float makeUp = 1.0f - 0.5f * drive;

    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const float y = std::tanh (10.0f * drive * x);
        samples[i] = ((y / (std::abs (y) + 1.0f)) * drive + x * clean) * makeUp;
    }
}

void Process (float* samples, int n, float drive, fftconvolver::FFTConvolver& cabinet) noexcept
{
    // An empty or negative count touches neither the samples nor the convolver.
    if (n <= 0)
        return;

    ApplyDrive (samples, n, drive);
    cabinet.process (samples, samples, (std::size_t) n);
}

} // namespace AmpStage
