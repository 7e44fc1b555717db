/*
 * Computes the high-pass coefficient 2 sin (pi fc / rate) at construction and again in setCorner,
 * which reuses the stored sample rate.
 */
#include "OnePoleHighPass.h"

#include <cmath>

OnePoleHighPass::OnePoleHighPass (float rate, float cornerHz)
    : sampleRate (rate),
      coefficient (CoefficientFor (cornerHz, rate))
{
}

void OnePoleHighPass::setCorner (float cornerHz) noexcept
{
    coefficient = CoefficientFor (cornerHz, sampleRate);
}

float OnePoleHighPass::CoefficientFor (float cornerHz, float rate) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    return static_cast<float> (2.0 * std::sin (pi * cornerHz / rate));
}
