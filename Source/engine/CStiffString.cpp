#include "CStiffString.h"

#include "DSP_Utils.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kLn2 = 0.693147;
    constexpr double kStiffnessToStages = 3.0;
    constexpr double kStiffnessScale = 0.999;   // keeps the all-pass coefficient below 1 for stiffness 1
    // An all-pass section whose coefficient reaches 1 no longer decays: stiffer data would blow the string up.
    constexpr double kMaxStiffnessCoefficient = 0.999;
    constexpr double kFeedbackBase = 0.9;
    constexpr double kFeedbackRange = 0.1;
    // Above the low keys the loss filter opens towards kTopDamping, so high strings stay bright.
    constexpr int kDampingStartKey = 28;
    constexpr int kDampingEndKey = 100;
    constexpr double kTopDamping = 0.001;
    constexpr double kPi = 3.14159265358979323846;
    // The shortest read: delay 1 reads the sample written two steps before.
    constexpr double kMinimumReadDelay = 2.0;
    // Four sections take at most two periods and the loss filter a quarter of one.
    constexpr int kMaxLoopPeriods = 5;
    constexpr double kMinimumPeriod = 2.0;
    constexpr double kMinimumDelay = 1.0;
    constexpr double kA4Hz = 440.0;
    constexpr double kOneTwelfth = 0.0833333358168602;
}

CStiffString::CStiffString (double rate)
    : length (static_cast<int32_t> (rate / lowestKeyHz)),
      sampleRate (rate)
{
    // One spare entry past the wrap point; a degenerate rate still gets a usable line.
    length = std::max (length, 3);
    buffer.assign (static_cast<size_t> (length) + 1, 0.0);
}

double CStiffString::DampingForNote (double dampingField, int note) noexcept
{
    if (note < kDampingStartKey)
        return dampingField;

    if (note > kDampingEndKey)
        return kTopDamping;

    const double t = (note - kDampingStartKey) / static_cast<double> (kDampingEndKey - kDampingStartKey);
    return dampingField * (1.0 - t) + kTopDamping * t;
}

void CStiffString::Setup (float feedbackControl, float stiffness, float dampingField, int note) noexcept
{
    // Only maxStages state slots exist: stiffer data is limited rather than written past them.
    stages = std::clamp (static_cast<int32_t> (kStiffnessToStages * stiffness), 0, static_cast<int32_t> (maxStages));
    stiffnessCoefficient = std::clamp (stiffness * kStiffnessScale, -kMaxStiffnessCoefficient, kMaxStiffnessCoefficient);
    feedback = feedbackControl * kFeedbackRange + kFeedbackBase;
    voicedDamping = DampingForNote (dampingField, note);
    damping = voicedDamping;
    dampingComplement = 1.0 - damping;
    Clear();
}

void CStiffString::Tune (int note, float keyTrack, double pitchRatio, float coarse, float fine) noexcept
{
    const double keyFactor = std::exp ((note - 69) * std::log (1.0 + keyTrack) * kOneTwelfth);
    const double offset = (static_cast<double> (coarse) + fine) * kLn2 / 12.0;
    const float hz = static_cast<float> (keyFactor * kA4Hz * pitchRatio * DSP_Utils::Exp256 (offset));
    const double period = sampleRate / hz;

    // The loss filter is a per-sample low-pass: at a lower rate the note's fundamental sits higher in its
    // band and loses more on every pass, so a high note whose data was voiced at 44.1 kHz would die several
    // times sooner (at 22.05 kHz the reverberation would outlast it and set the pitch a listener hears).
    damping = voicedDamping;

    if (sampleRate < voicedSampleRate && period >= kMinimumPeriod && period < length)
        damping = DampingForGain (voicedDamping, 2.0 * kPi * hz / voicedSampleRate, 2.0 * kPi / period);

    dampingComplement = 1.0 - damping;

    if (! (period >= kMinimumPeriod))
        baseDelay = kMinimumDelay;
    else if (period >= length)
        baseDelay = length - 1.0;     // a pitch below the line's lowest, down to none at all: the longest delay
    else
        baseDelay = DelayForPeriod (period, stages, stiffnessCoefficient, damping);

    baseDelay = clampDelay (baseDelay);
    delay = baseDelay;
}

double CStiffString::DampingForGain (double voicedDamping, double voicedW, double w) noexcept
{
    if (! (voicedDamping > 0.0 && voicedDamping < 1.0 && voicedW > 0.0 && w > 0.0))
        return voicedDamping;

    // |(1 - d) / (1 - d e^-jw)|^2 = g solved for d: (1 - g) d^2 - 2 (1 - g cos w) d + (1 - g) = 0, whose root
    // inside 0..1 is (1 - g) / (b + sqrt (b^2 - (1 - g)^2)) with b = 1 - g cos w. Everything is written with
    // sin^2 (w / 2) in place of 1 - cos w, so it stays exact for the low notes, where w is tiny and g near 1.
    const double c = voicedDamping;
    const double voicedHalf = std::sin (0.5 * voicedW), half = std::sin (0.5 * w);
    const double square = (1.0 - c) * (1.0 - c);
    const double denominator = square + 4.0 * c * voicedHalf * voicedHalf;
    const double g = square / denominator;
    const double a = 4.0 * c * voicedHalf * voicedHalf / denominator;
    const double step = 2.0 * g * half * half;     // b - a
    return a / (a + step + std::sqrt (step * (2.0 * a + step)));
}

double CStiffString::StagePhaseDelay (double a, double w) noexcept
{
    // (z^-1 - a) / (1 - a z^-1): its phase is -w - 2 atan (a sin w / (1 - a cos w)), never wrapped.
    return (w + 2.0 * std::atan2 (a * std::sin (w), 1.0 - a * std::cos (w))) / w;
}

double CStiffString::LossPhaseDelay (double d, double w) noexcept
{
    // (1 - d) / (1 - d z^-1)
    return std::atan2 (d * std::sin (w), 1.0 - d * std::cos (w)) / w;
}

double CStiffString::ReadPhaseDelay (double delayInSamples, double w) noexcept
{
    // The read takes whole samples up to ceil (delay) and then the interpolator (eta + z^-1) / (1 + eta z^-1)
    // with eta = ceil (delay) - delay: its phase is -w + 2 atan (eta sin w / (1 + eta cos w)).
    const double whole = std::ceil (delayInSamples);
    const double eta = whole - delayInSamples;
    return whole + 1.0 - 2.0 * std::atan2 (eta * std::sin (w), 1.0 + eta * std::cos (w)) / w;
}

double CStiffString::DelayForPeriod (double period, int32_t stageCount, double a, double d) noexcept
{
    const double w = 2.0 * kPi / period;
    const double filters = stageCount * StagePhaseDelay (a, w) + LossPhaseDelay (d, w);

    // The read delay left for the loop to take exactly a whole number of periods at the note's frequency.
    // Strong stiffness makes the sections alone longer than a period: the loop then takes more periods,
    // which still puts a resonance on the note's pitch. The read is then kept to half a period or more:
    // a loop whose sections are nearly all of its delay rings for only a few periods, and so loosely that
    // its pitch drifts from the note's.
    double wanted = period - filters;

    for (int periods = 2; wanted < kMinimumReadDelay && periods <= kMaxLoopPeriods; ++periods)
    {
        wanted = periods * period - filters;

        if (wanted < 0.5 * period)
            wanted = -1.0;
    }

    if (! (wanted >= kMinimumReadDelay))
        return kMinimumDelay;

    // Whole samples first, then the interpolator's coefficient for the fraction of a sample left, which
    // lies in (0, 1]: eta = sin ((1 - f) w / 2) / sin ((1 + f) w / 2) gives a phase delay of exactly f at w.
    const double whole = std::ceil (wanted) - 1.0;
    const double fraction = wanted - whole;
    const double eta = std::sin ((1.0 - fraction) * w * 0.5) / std::sin ((1.0 + fraction) * w * 0.5);
    return whole - std::clamp (eta, 0.0, 1.0);
}

double CStiffString::clampDelay (double d) const noexcept
{
    // The read position must stay inside the line: below 1 sample it would pass the write position,
    // above length - 1 it would wrap more than once. NaN falls to the minimum.
    const double maximum = static_cast<double> (length) - 1.0;

    if (! (d >= kMinimumDelay))
        return kMinimumDelay;

    return d > maximum ? maximum : d;
}

void CStiffString::setPitchFactor (double factor) noexcept
{
    delay = clampDelay (baseDelay * factor);
}

double CStiffString::PitchFactor (double y) noexcept
{
    const double base = std::max (0.0, 1.0 + 2.0 * (-0.6931470036506653 * y) / 256.0);
    double r = base;

    for (int i = 0; i < 8; ++i)
        r *= r;

    return r;
}

float CStiffString::Process (double x) noexcept
{
    double r = writeIndex - delay;

    if (r < 0.0)
        r += length;

    // A read position a hair behind the write position can round up to the wrap point itself.
    if (r >= length)
        r -= length;

    const int32_t i = static_cast<int32_t> (r);
    const double frac = r - i;
    const int32_t j = i < 1 ? i - 1 + length : i - 1;

    double y = (buffer[static_cast<size_t> (i)] - interpolationState) * frac + buffer[static_cast<size_t> (j)];
    interpolationState = y;

    const double a = stiffnessCoefficient;

    for (int k = stages; k >= 1; --k)
    {
        const double t = stageStates[k - 1] - a * y;
        stageStates[k - 1] = t * a + y;
        y = t;
    }

    lossState = dampingComplement * y + damping * lossState;
    buffer[static_cast<size_t> (writeIndex)] = lossState * feedback + x;

    if (++writeIndex >= length)
        writeIndex = 0;

    return static_cast<float> (y);
}

void CStiffString::Clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    std::fill (std::begin (stageStates), std::end (stageStates), 0.0);
    interpolationState = 0.0;
    lossState = 0.0;
    writeIndex = 0;
}
