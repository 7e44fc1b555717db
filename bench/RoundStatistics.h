#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

/**
    Figures of a benchmark that measures in interleaved rounds. A cost found as the difference of two timings
    (the same work with and without the part being costed) is small against either timing when the part is
    cheap, and the machine's load moves both: one round's difference, or even the median of a few, can fall
    below zero. A cost is therefore given as the median of the rounds' differences only where the rounds tell
    it from zero (their lower quartile above zero); otherwise as the bound the rounds put on it, never as a
    negative figure.
*/
namespace RoundStatistics
{
/** The value below which a share `q` (0 to 1) of `values` lies, interpolated between neighbours. */
inline double quantile (std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const double position = std::clamp (q, 0.0, 1.0) * (double) (values.size() - 1);
    const auto below = (size_t) position;
    const auto above = std::min (below + 1, values.size() - 1);
    return values[below] + (position - (double) below) * (values[above] - values[below]);
}

/** The median of `values`. */
inline double median (const std::vector<double>& values) { return quantile (values, 0.5); }

/** A cost from each round's difference (with minus without), each multiplied by `scale`, as a table cell:
    "median (lower to upper quartile)" where the rounds resolve it, "below X (not resolved)" where only the upper
    quartile is above zero, "not resolved" where none of it is. `unit` follows each figure (may be empty). */
inline std::string describeCost (const std::vector<double>& differences, double scale, const char* unit)
{
    const double lower = quantile (differences, 0.25) * scale;
    const double middle = median (differences) * scale;
    const double upper = quantile (differences, 0.75) * scale;
    char text[128];
    if (lower > 0.0)
        std::snprintf (text, sizeof (text), "%.2f%s (%.2f to %.2f)", middle, unit, lower, upper);
    else if (upper > 0.0)
        std::snprintf (text, sizeof (text), "below %.2f%s (not resolved)", upper, unit);
    else
        std::snprintf (text, sizeof (text), "not resolved");
    return text;
}
} // namespace RoundStatistics
