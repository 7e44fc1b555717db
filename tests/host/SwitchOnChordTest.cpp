// A host that switches the plug-in on and plays at once (a batch renderer, an export) hears its first chord
// whole: the switch settings a switch-on applies to the new units take effect before their first render, with
// no fade cycle of the muting system, which only guards changes made while sound passes.

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
/** RMS of the left channel over [from, from + length) seconds of an interleaved stereo render. */
double leftRms (const std::vector<float>& samples, int rate, double from, double length)
{
    const auto first = (size_t) std::llround (from * rate), count = (size_t) std::llround (length * rate);
    double sum = 0.0;
    for (size_t i = first; i < first + count && 2 * i < samples.size(); ++i)
        sum += (double) samples[2 * i] * samples[2 * i];
    return std::sqrt (sum / (double) count);
}
} // namespace

TEST (SwitchOnChord, AChordInTheFirstBlockHasNoHoleAtAnyRateRealtimeOrOffline)
{
    // The shipped piano models and the factory's first program, its effects included, as a musician hears it.
    const auto home = makeScratchFolder ("switch-on");
    ASSERT_FALSE (home.empty());
    installPianoModels (home);

    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ 0, { 0x90, key, 100 } });
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ ticksPerSecond / 2, { 0x80, key, 0 } });
    writeMidiFile (home + "/chord.mid", events);

    // Switched on and played as it is, or with a program chosen first: the factory's first, or one that plays
    // another model through other switch settings.
    for (const char* program : { "", "--program 0", "--program 9" })
        for (int rate : { 44100, 48000, 96000 })
            for (const char* mode : { "", "--offline" })
            {
                SCOPED_TRACE (std::to_string (rate) + " Hz " + (*mode != 0 ? "offline " : "real-time ") + program);
                const auto out = home + "/chord.wav";
                const auto result = runCommand ("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home
                                                + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo + "' --midi '" + home
                                                + "/chord.mid' --out '" + out + "' --tail 0 --block 512 --rate "
                                                + std::to_string (rate) + " " + mode + " " + program);
                ASSERT_EQ (result.exitCode, 0) << result.output;

                int channels = 0, fileRate = 0;
                const auto samples = readFloatWav (out, channels, fileRate);
                ASSERT_EQ (channels, 2);
                ASSERT_EQ (fileRate, rate);

                const double opening = leftRms (samples, rate, 0.0, 0.04);
                ASSERT_GT (opening, 0.01) << "the chord's opening is silent";
                double lowest = opening;
                double lowestAt = 0.0;
                for (double from = 0.04; from + 0.01 <= 0.2 + 1e-9; from += 0.005)
                {
                    const double rms = leftRms (samples, rate, from, 0.01);
                    if (rms < lowest)
                    {
                        lowest = rms;
                        lowestAt = from;
                    }
                }
                EXPECT_GE (lowest, 0.5 * opening) << "the 10 ms level falls to " << lowest << " at " << lowestAt
                                                  << " s, against " << opening << " over the first 40 ms";
            }

    std::filesystem::remove_all (home);
}
