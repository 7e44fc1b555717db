#pragma once

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define WLF_SINE_SSE2 1
#else
 #define WLF_SINE_SSE2 0
#endif

/** The oscillators' sine: sin (2 pi phase) straight from the phase, folded by symmetry to a quarter period
    and an odd polynomial there (absolute error below 1.75e-7 for phases from -0.5 up to 2^31, against up to
    about 2.4e-7 for the C library's sinf of the phase scaled to radians in float). The oscillators' phases stay
    within 0..1.

    The four-wide form runs the same operations in the same order on each lane, so a voice sounds bit for bit
    the same whether it renders alone or beside three others.
*/
namespace WLF_Sine
{
    /** The polynomial's coefficients: sin (2 pi y) ~ y (c1 + y^2 (c3 + y^2 (c5 + y^2 (c7 + y^2 c9)))) for
        |y| <= 1/4, fitted for the least worst-case error after float rounding.
    */
    constexpr float c1 = 6.28318501f, c3 = -41.3416862f, c5 = 81.6032715f, c7 = -76.5982056f, c9 = 39.87323f;

    /** Just below a half: added to a phase and truncated, it gives a whole number within a half of the phase,
        without the sum ever rounding up to the next whole number (which a half itself can do).
    */
    constexpr float belowHalf = 0.49999997f;

    /** A whole number within a half of the phase, as the four-wide form finds it: truncated as the processor's
        conversion does, which gives its one out-of-range value (-2^31) for phases it cannot hold,
        not-a-number included.
    */
    inline float nearestWhole (float phase) noexcept
    {
       #if WLF_SINE_SSE2
        return static_cast<float> (_mm_cvttss_si32 (_mm_set_ss (phase + belowHalf)));
       #else
        const float shifted = phase + belowHalf;
        return shifted >= -2147483648.0f && shifted < 2147483648.0f ? static_cast<float> (static_cast<int> (shifted))
                                                                     : -2147483648.0f;
       #endif
    }

    /** sin (2 pi phase); not-a-number and infinities give not-a-number. */
    inline float ofPhase (float phase) noexcept
    {
        // x is exact and within a half of 0: phase and the whole number lie within a factor of two of each
        // other (or x is phase). The part beyond a quarter folds back onto it (0.5 - |x| is exact there), and
        // the sign of x turns the folded value over.
        const float x = phase - nearestWhole (phase);
        const float magnitude = std::fabs (x);
        const float folded = std::min (magnitude, 0.5f - magnitude);
        const float y = std::signbit (x) ? -folded : folded;
        const float y2 = y * y;
        return y * (c1 + y2 * (c3 + y2 * (c5 + y2 * (c7 + y2 * c9))));
    }

   #if WLF_SINE_SSE2
    /** ofPhase on four phases at once, lane by lane bit for bit the same. */
    inline __m128 ofPhase4 (__m128 phase) noexcept
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        const __m128 half = _mm_set1_ps (0.5f);

        const __m128 whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_add_ps (phase, _mm_set1_ps (belowHalf))));
        const __m128 x = _mm_sub_ps (phase, whole);
        const __m128 magnitude = _mm_andnot_ps (signBit, x);

        // min (a, b) is b < a ? b : a for std::min and a < b ? a : b here: the same for every pair but
        // unordered ones, which give not-a-number either way.
        const __m128 folded = _mm_min_ps (magnitude, _mm_sub_ps (half, magnitude));
        const __m128 y = _mm_xor_ps (folded, _mm_and_ps (signBit, x));

        const __m128 y2 = _mm_mul_ps (y, y);
        __m128 s = _mm_add_ps (_mm_set1_ps (c7), _mm_mul_ps (y2, _mm_set1_ps (c9)));
        s = _mm_add_ps (_mm_set1_ps (c5), _mm_mul_ps (y2, s));
        s = _mm_add_ps (_mm_set1_ps (c3), _mm_mul_ps (y2, s));
        s = _mm_add_ps (_mm_set1_ps (c1), _mm_mul_ps (y2, s));
        return _mm_mul_ps (y, s);
    }
   #endif
}
