#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Measures the frequency of the partial nearest an expected pitch in a ringing signal: a narrow band-pass
// around the expected pitch isolates that partial (a decaying sinusoid stays a decaying sinusoid through it,
// so its frequency is not pulled), then the upward zero crossings over many periods, placed by linear
// interpolation, give the frequency.
namespace StringPitch
{
    /** Periods of the expected pitch to let the band-pass settle before measuring. */
    inline constexpr double settlePeriods = 24.0;

    /** Periods measured. */
    inline constexpr double measuredPeriods = 64.0;

    /** Samples to render after the excitation so that a measurement can be made. */
    inline int samplesNeeded (double expectedHz, double sampleRate, int excitationSamples)
    {
        const double period = sampleRate / expectedHz;
        return excitationSamples + static_cast<int> ((settlePeriods + measuredPeriods) * period) + 64;
    }

    /** Frequency in Hz of the partial near expectedHz in x[start ..], or 0 when no crossings were found. */
    inline double measure (const std::vector<float>& x, std::size_t start, double expectedHz, double sampleRate)
    {
        // Four band-pass biquads of Q 8 (0 dB at the centre).
        constexpr int sections = 4;
        constexpr double q = 8.0;
        const double w0 = 2.0 * M_PI * expectedHz / sampleRate;
        const double alpha = std::sin (w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;

        double x1[sections] = {}, x2[sections] = {}, y1[sections] = {}, y2[sections] = {};
        std::vector<double> filtered;
        filtered.reserve (x.size() - start);

        for (std::size_t n = start; n < x.size(); ++n)
        {
            double v = x[n];

            for (int s = 0; s < sections; ++s)
            {
                const double y = b0 * v + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
                x2[s] = x1[s]; x1[s] = v;
                y2[s] = y1[s]; y1[s] = y;
                v = y;
            }

            filtered.push_back (v);
        }

        const double period = sampleRate / expectedHz;
        const auto first = static_cast<std::size_t> (settlePeriods * period);
        double firstCrossing = -1.0, lastCrossing = -1.0;
        int crossings = 0;

        for (std::size_t n = std::max<std::size_t> (first, 1); n < filtered.size(); ++n)
        {
            const double a = filtered[n - 1], b = filtered[n];

            if (a < 0.0 && b >= 0.0)
            {
                const double t = static_cast<double> (n - 1) + a / (a - b);

                if (crossings == 0)
                    firstCrossing = t;

                lastCrossing = t;
                ++crossings;
            }
        }

        if (crossings < 2)
            return 0.0;

        return (crossings - 1) * sampleRate / (lastCrossing - firstCrossing);
    }

    /** Distance in cents from expected to measured (a large value when nothing was measured). */
    inline double cents (double measuredHz, double expectedHz)
    {
        return measuredHz > 0.0 ? 1200.0 * std::log2 (measuredHz / expectedHz) : 1.0e6;
    }
}
