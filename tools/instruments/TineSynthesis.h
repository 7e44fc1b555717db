#pragma once

#include <cstdint>
#include <vector>

// Signal generators for a struck tine and tone bar read by a magnetic pickup. Everything is computed from
// fixed seeds, so the same call always gives the same frames.
namespace TineSynthesis
{
    inline constexpr double sampleRate = 44100.0;

    /** Small deterministic noise source (linear congruential), independent of the C library's rand(). */
    class Noise
    {
    public:
        explicit Noise (std::uint32_t seed) : state (seed * 2654435761u + 1u) {}

        /** Next value, uniform in -1..1. */
        double next()
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<double> (state >> 8) / 8388608.0 - 1.0;
        }

    private:
        std::uint32_t state;
    };

    /** The pickup's transfer from tine displacement (about -1..1, positive toward the pickup) to output: the
        flux through the coil falls off with the distance to the tine tip, so swings toward the pole piece give
        more output than swings away. The slope at rest is 1, the output at rest 0. */
    struct PickupCurve
    {
        double distance = 2.0;  // rest distance of the tip from the pole, in units of the largest swing
        double width = 1.0;     // spread of the pole's field

        /** Output for displacement x. */
        double operator() (double x) const;

        /** Mean output over one cycle of a sinusoidal swing of amplitude a (its slowly varying offset). */
        double meanOverCycle (double amplitude) const;
    };

    /** What one struck note sounds like in its first moments. */
    struct StrikeSettings
    {
        double frequency = 440.0;      // tine fundamental, Hz
        double velocity = 1.0;         // 0..1
        double seconds = 0.3;          // sample length
        double hammerLevel = 0.3;      // felt hammer noise
        double hammerBrightness = 1.0; // scales the noise band's centre
        double bellLevel = 0.3;        // tine's higher bending modes
        double bellDecay = 0.06;       // seconds, first bending mode
        double barkLevel = 0.5;        // extra pickup harmonics while the swing is large
        double barkDecay = 0.05;       // seconds
        double drive = 0.7;            // largest swing at full velocity
        PickupCurve pickup;
        std::uint32_t seed = 1;
    };

    /** The attack transient: hammer noise, the tine's inharmonic bending modes and the burst of pickup
        harmonics of the first, largest swings. It begins and ends at zero; the steady fundamental is left
        to the body voice. */
    std::vector<float> strike (const StrikeSettings& settings);

    /** What a damper landing on a tine sounds like. */
    struct DamperSettings
    {
        double frequency = 440.0;
        double seconds = 0.14;
        double thumpLevel = 0.5;  // felt and key mechanism
        double tineLevel = 0.5;   // the tine choked under the felt
        std::uint32_t seed = 1;
    };

    /** Key-up noise: a choked burst of the tine, a felt rub and a low knock of the key. */
    std::vector<float> damper (const DamperSettings& settings);

    /** Sustain-pedal noise: pressing lifts every damper at once (a low thud and a felt sweep); releasing
        drops them (a sharper knock and a short click). */
    std::vector<float> pedal (bool down, double level, std::uint32_t seed);

    /** Converts frames to 16-bit values with the given gain, rounding to nearest and clipping. */
    std::vector<std::int16_t> toInt16 (const std::vector<float>& frames, double gain);
}
