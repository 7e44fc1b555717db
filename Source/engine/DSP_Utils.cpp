/*
 * Random numbers and a cheap exponential for the engine. Each RandGen call seeds a new Mersenne
 * Twister from ReadSeed and maps its first 32-bit draw onto the range.
 */
#include "DSP_Utils.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace DSP_Utils
{
    namespace
    {
        /** One 32-bit seed from the system's random device; the clock if the device cannot be read. */
        uint32_t ReadSeed()
        {
            uint32_t seed = 0;

            if (std::FILE* device = std::fopen ("/dev/urandom", "rb"))
            {
                const size_t got = std::fread (&seed, sizeof (seed), 1, device);
                std::fclose (device);

                // A short read leaves the seed unused and falls through to the clock.
                if (got == 1)
                    return seed;
            }

            return static_cast<uint32_t> (std::time (nullptr)) ^ static_cast<uint32_t> (std::clock());
        }
    }

    float RandGen (float low, float high)
    {
        std::mt19937 generator (ReadSeed());
        const uint32_t u = generator();
        constexpr double scale = 1.0 / 4294967296.0;   // 2^-32
        // u * 2^-32 lies in [0, 1). With u = 2^31 the result is the midpoint of low and high.
        return static_cast<float> (low + (static_cast<double> (high) - low) * (u * scale));
    }

    double Exp256 (double x)
    {
        double y = 1.0 + x / 256.0;

        // Eight squarings raise y to the power 2^8 = 256. For x = 1 this gives about 2.7130,
        // against e = 2.7183.
        for (int i = 0; i < 8; ++i)
            y *= y;

        return y;
    }
}
