#include "TineSynthesis.h"

#include <algorithm>
#include <cmath>

namespace TineSynthesis
{
    namespace
    {
        constexpr double kPi = 3.14159265358979323846;
        constexpr double kTwoPi = 2.0 * kPi;

        // Highest partial written, as a share of the rate: a sample may be played up to a few semitones
        // above its root, and nothing may fold back.
        constexpr double kHighestPartial = 0.36 * sampleRate;

        // Bending modes of a clamped bar relative to its first mode: what makes a struck tine ring like a
        // bell for its first moments.
        constexpr double kSecondModeRatio = 6.267;
        constexpr double kThirdModeRatio = 17.55;

        constexpr double kFadeOutSeconds = 0.015;
        constexpr int kCycleSteps = 64;

        int frameCount (double seconds)
        {
            return std::max (1, static_cast<int> (std::lround (seconds * sampleRate)));
        }

        /** Band-pass with 0 dB at its centre (two poles, two zeros). */
        class BandPass
        {
        public:
            BandPass (double centre, double q)
            {
                const double w = kTwoPi * std::min (centre, 0.45 * sampleRate) / sampleRate;
                const double alpha = std::sin (w) / (2.0 * q);
                const double a0 = 1.0 + alpha;
                b0 = alpha / a0;
                b2 = -alpha / a0;
                a1 = -2.0 * std::cos (w) / a0;
                a2 = (1.0 - alpha) / a0;
            }

            double process (double x)
            {
                const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }

        private:
            double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        };

        /** One-pole low-pass. */
        class LowPass
        {
        public:
            explicit LowPass (double corner) : a (1.0 - std::exp (-kTwoPi * corner / sampleRate)) {}

            double process (double x)
            {
                state += a * (x - state);
                return state;
            }

        private:
            double a;
            double state = 0.0;
        };

        /** Rises from 0 to 1 over `seconds` on a raised cosine. */
        double rise (double t, double seconds)
        {
            if (t >= seconds)
                return 1.0;

            return 0.5 - 0.5 * std::cos (kPi * t / seconds);
        }

        /** Brings the last frames smoothly to zero, so the sample ends without a step. */
        void fadeOut (std::vector<float>& frames)
        {
            const int fade = std::min (static_cast<int> (frames.size()), frameCount (kFadeOutSeconds));
            const int start = static_cast<int> (frames.size()) - fade;

            for (int i = 0; i < fade; ++i)
                frames[static_cast<size_t> (start + i)] *= static_cast<float> (0.5 + 0.5 * std::cos (kPi * (i + 1) / fade));
        }

        /** A decaying sine that starts at zero. */
        double ring (double frequency, double t, double decay)
        {
            return std::sin (kTwoPi * frequency * t) * std::exp (-t / decay);
        }

        /** Slight deterministic spread of a value (about +-amount), so round-robin takes differ. */
        double vary (Noise& noise, double value, double amount)
        {
            return value * (1.0 + amount * noise.next());
        }
    }

    //==============================================================================
    double PickupCurve::operator() (double x) const
    {
        const double atRest = 1.0 / std::sqrt (distance * distance + width * width);
        const double gain = std::pow (distance * distance + width * width, 1.5) / distance;
        const double gap = distance - x;
        return gain * (1.0 / std::sqrt (gap * gap + width * width) - atRest);
    }

    double PickupCurve::meanOverCycle (double amplitude) const
    {
        double sum = 0.0;

        for (int i = 0; i < kCycleSteps; ++i)
            sum += (*this) (amplitude * std::sin (kTwoPi * (i + 0.5) / kCycleSteps));

        return sum / kCycleSteps;
    }

    //==============================================================================
    std::vector<float> strike (const StrikeSettings& s)
    {
        Noise noise (s.seed);
        const int frames = frameCount (s.seconds);
        std::vector<float> out (static_cast<size_t> (frames));

        const double v = std::clamp (s.velocity, 0.0, 1.0);

        // Felt hammer: a short noise burst whose band moves up with the strike's force.
        BandPass hammerBand (vary (noise, (700.0 + 3300.0 * v) * s.hammerBrightness, 0.08), 0.8);
        const double hammerDecay = 0.0015 + 0.004 * (1.0 - v);
        const double hammerAmp = s.hammerLevel * (0.12 + 0.88 * v * v) * 2.0;

        // The tine's higher bending modes die away fast, quicker the shorter (higher) the tine.
        const double bellDecay = std::clamp (s.bellDecay * std::pow (261.6 / s.frequency, 0.4), 0.008, 0.3);
        const double bellAmp = s.bellLevel * (0.08 + 0.92 * std::pow (v, 1.5));
        const double secondMode = vary (noise, s.frequency * kSecondModeRatio, 0.004);
        const double thirdMode = vary (noise, s.frequency * kThirdModeRatio, 0.006);

        // The first swings are the largest; near the pole piece the pickup adds harmonics ("bark").
        const double swing = s.drive * std::pow (v, 1.3);

        // The pickup's offset for a swing of a given size, tabulated once: the burst's envelope only ever
        // shrinks from `swing`, and the offset is removed so the burst carries no slow drift.
        constexpr int meanSteps = 256;
        std::vector<double> meanBySwing (meanSteps + 2);

        for (int i = 0; i <= meanSteps + 1; ++i)
            meanBySwing[static_cast<size_t> (i)] = s.pickup.meanOverCycle (swing * i / meanSteps);

        for (int i = 0; i < frames; ++i)
        {
            const double t = i / sampleRate;
            double y = 0.0;

            y += hammerAmp * hammerBand.process (noise.next()) * rise (t, 0.0004) * std::exp (-t / hammerDecay);

            if (secondMode < kHighestPartial)
                y += bellAmp * ring (secondMode, t, bellDecay);

            if (thirdMode < kHighestPartial)
                y += 0.35 * bellAmp * ring (thirdMode, t, bellDecay / 3.0);

            const double a = swing * (1.0 - std::exp (-t / 0.002)) * std::exp (-t / s.barkDecay);
            const double x = a * std::sin (kTwoPi * s.frequency * t);
            const double m = swing > 0.0 ? a / swing * meanSteps : 0.0;
            const int mi = std::min (meanSteps, static_cast<int> (m));
            const double offset = meanBySwing[static_cast<size_t> (mi)]
                                  + (m - mi) * (meanBySwing[static_cast<size_t> (mi + 1)] - meanBySwing[static_cast<size_t> (mi)]);
            y += s.barkLevel * (s.pickup (x) - x - offset);

            out[static_cast<size_t> (i)] = static_cast<float> (y);
        }

        fadeOut (out);
        return out;
    }

    std::vector<float> damper (const DamperSettings& s)
    {
        Noise noise (s.seed);
        const int frames = frameCount (s.seconds);
        std::vector<float> out (static_cast<size_t> (frames));

        LowPass felt (vary (noise, 1400.0, 0.15));
        const double knock = vary (noise, 95.0, 0.1);
        const double choke = vary (noise, 0.012, 0.2);

        for (int i = 0; i < frames; ++i)
        {
            const double t = i / sampleRate;
            double y = 0.0;
            y += s.tineLevel * 0.5 * ring (s.frequency, t, choke) * rise (t, 0.0015);
            y += s.thumpLevel * 1.2 * felt.process (noise.next()) * rise (t, 0.002) * std::exp (-t / 0.025);
            y += s.thumpLevel * 0.45 * ring (knock, t, 0.02) * rise (t, 0.001);
            out[static_cast<size_t> (i)] = static_cast<float> (y);
        }

        fadeOut (out);
        return out;
    }

    std::vector<float> pedal (bool down, double level, std::uint32_t seed)
    {
        Noise noise (seed);
        const int frames = frameCount (down ? 0.4 : 0.3);
        std::vector<float> out (static_cast<size_t> (frames));

        if (down)
        {
            const double thud = vary (noise, 48.0, 0.06);
            BandPass sweep (vary (noise, 600.0, 0.1), 0.7);

            for (int i = 0; i < frames; ++i)
            {
                const double t = i / sampleRate;
                double y = 0.6 * (ring (thud, t, 0.05) + 0.5 * ring (2.02 * thud, t, 0.035)) * rise (t, 0.003);
                y += 1.4 * sweep.process (noise.next()) * rise (t, 0.015) * std::exp (-t / 0.08);
                out[static_cast<size_t> (i)] = static_cast<float> (level * y);
            }
        }
        else
        {
            const double knock = vary (noise, 70.0, 0.06);
            BandPass landing (vary (noise, 900.0, 0.1), 0.9);
            BandPass click (vary (noise, 3500.0, 0.1), 1.2);

            for (int i = 0; i < frames; ++i)
            {
                const double t = i / sampleRate;
                double y = 0.6 * ring (knock, t, 0.03) * rise (t, 0.001);
                y += 1.2 * landing.process (noise.next()) * rise (t, 0.004) * std::exp (-t / 0.03);
                y += 0.5 * click.process (noise.next()) * rise (t, 0.0005) * std::exp (-t / 0.003);
                out[static_cast<size_t> (i)] = static_cast<float> (level * y);
            }
        }

        fadeOut (out);
        return out;
    }

    std::vector<std::int16_t> toInt16 (const std::vector<float>& frames, double gain)
    {
        std::vector<std::int16_t> out (frames.size());

        for (size_t i = 0; i < frames.size(); ++i)
        {
            const double scaled = std::clamp (std::round (frames[i] * gain * 32767.0), -32767.0, 32767.0);
            out[i] = static_cast<std::int16_t> (scaled);
        }

        return out;
    }
}
