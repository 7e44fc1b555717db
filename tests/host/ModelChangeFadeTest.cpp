// A live host holds a loud chord while its interface thread chooses a program that plays another piano model:
// the chord's notes fade out over a few milliseconds instead of stopping with a step, and the audio thread
// neither waits nor allocates for it. The built Corvala.so, through corvala-host, rendering at the pace of the
// audio on a thread the host calls its audio thread.

#include "HostTestSupport.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
/** The largest step between neighbouring left samples in [from, to) seconds of an interleaved stereo render. */
float largestLeftStep (const std::vector<float>& samples, int rate, double from, double to)
{
    const auto first = std::max<size_t> (1, (size_t) std::llround (from * rate));
    const auto end = std::min (samples.size() / 2, (size_t) std::llround (to * rate));
    float largest = 0.0f;
    for (size_t i = first; i < end; ++i)
        largest = std::max (largest, std::abs (samples[2 * i] - samples[2 * i - 2]));
    return largest;
}
} // namespace

TEST (ModelChangeFade, NotesEndedByAModelChangeFadeOutWithoutAStep)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer owns the allocation and locking functions of the plug-in in this build";
#endif
    // The shipped piano models: program 9 of the factory bank plays model 2, program 0 (the one an instance
    // opens with) model 0.
    const auto home = makeScratchFolder ("model-change");
    ASSERT_FALSE (home.empty());
    installPianoModels (home);

    // A loud chord held across the change.
    constexpr double change = 0.7;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ 0, { 0x90, key, 127 } });
    for (uint8_t key : { 48, 55, 60, 64, 67 })
        events.push_back ({ (uint32_t) (2 * ticksPerSecond), { 0x80, key, 0 } });
    writeMidiFile (home + "/chord.mid", events);

    constexpr int rate = 48000;
    for (int run = 0; run < 5; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run + 1));
        const auto out = home + "/change.wav";
        const auto result = runCommand ("LD_PRELOAD='" CORVALA_REALTIME_COUNTING_SO "' HOME='" + home + "' XDG_CONFIG_HOME='" + home
                                        + "/.config' TMPDIR='" + home + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo
                                        + "' --midi '" + home + "/chord.mid' --out '" + out + "' --rate " + std::to_string (rate)
                                        + " --block 512 --tail 0 --render-thread --paced --count-realtime --program-at "
                                        + std::to_string (change) + "=9");
        ASSERT_EQ (result.exitCode, 0) << result.output;

        int channels = 0, fileRate = 0;
        const auto samples = readFloatWav (out, channels, fileRate);
        ASSERT_EQ (channels, 2);
        ASSERT_EQ (fileRate, rate);

        // The chord as it is held: past the strike, whose transient steps far more than any held note.
        const float held = largestLeftStep (samples, rate, 0.3, change);
        const float after = largestLeftStep (samples, rate, change, change + 1.0);
        ASSERT_GT (held, 0.001f) << "the chord must be heard for the comparison to mean anything";
        EXPECT_LE (after, 1.5f * held) << "a step of " << after << " after the change, against " << held
                                       << " in the held chord before it";

        const auto counts = parseKeyValues (result.output);
        EXPECT_EQ (std::stol (counts.at ("realtime-wait-calls")), 0) << result.output;
        EXPECT_EQ (std::stol (counts.at ("realtime-heap-calls")), 0) << result.output;
    }

    std::filesystem::remove_all (home);
}
