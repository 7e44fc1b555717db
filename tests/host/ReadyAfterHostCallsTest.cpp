// A host that renders as fast as it can straight after switching the plug-in on, or after choosing another
// piano model, hears every note: each of those calls returns with the model loaded. The built plug-in is driven
// by corvala-host, which asks the plug-in for its model's state once the calls before the render have returned,
// so the order is proved, not a time.

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
struct Case
{
    const char* name;
    const char* hostCalls;   // corvala-host's options for what the host does before it plays
    int model;               // the piano type the calls choose
    bool sameAsOffline;      // also compare the render with an offline bounce of the same calls, byte for byte
};

// Program 0 of the factory bank plays model 0, program 9 model 2 and program 7 model 1; "1=" is the piano type.
const Case cases[] = {
    { "switched on",                                     "",                                0, false },
    { "switched off and on again at the same rate",      "--switch-from 44100",             0, false },
    { "switched off and on again, then a program with another model", "--switch-from 96000 --program 9", 2, true },
    { "the piano type set by the host",                  "--param 1=0.5",                   1, false },
    { "the piano type set, rendering on another thread", "--param 1=1 --render-thread",     2, false },
};
} // namespace

TEST (ReadyAfterHostCalls, TheFirstChordIsHeardAtAnyProcessLevel)
{
    // A small test instrument for each of the three models: even its load lasts far longer than the host takes to
    // ask for the model's state once a call has returned.
    const auto home = makeHomeWithTestInstruments ("ready");
    ASSERT_FALSE (home.empty());

    // A chord on the very first sample, held for half a second.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    for (uint8_t key : { 60, 64, 67 })
        events.push_back ({ 0, { 0x90, key, 100 } });
    for (uint8_t key : { 60, 64, 67 })
        events.push_back ({ ticksPerSecond / 2, { 0x80, key, 0 } });
    writeMidiFile (home + "/chord.mid", events);

    const auto render = [&] (const Case& c, const std::string& level, const std::string& out) {
        return runCommand ("HOME='" + home + "' TMPDIR='" + home + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo
                           + "' --midi '" + home + "/chord.mid' --out '" + out + "' --tail 0 --model-state --level " + level
                           + " " + c.hostCalls);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = home + "/offline.wav";
        if (c.sameAsOffline)
        {
            const auto offline = render (c, "4", reference); // 4: the host says it renders offline
            ASSERT_EQ (offline.exitCode, 0) << offline.output;
        }

        for (const char* level : { "0", "2" })
        {
            SCOPED_TRACE (std::string ("process level ") + level);
            const auto out = home + "/fast.wav";
            const auto fast = render (c, level, out);
            ASSERT_EQ (fast.exitCode, 0) << fast.output;

            const auto state = parseKeyValues (fast.output);
            EXPECT_EQ (state.at ("model-state after open"), "0") << "instantiation returned before model 0 was loaded";
            EXPECT_EQ (state.at ("model-state after switch-on"), "0") << "switching on returned before the model was loaded";
            EXPECT_EQ (state.at ("model-state before render"), std::to_string (c.model))
                << "the host's calls returned before the model they chose was loaded";

            int channels = 0, rate = 0;
            const auto samples = readFloatWav (out, channels, rate);
            ASSERT_EQ (channels, 2);
            const auto firstFifthOfASecond = samples.begin() + std::min<std::ptrdiff_t> ((std::ptrdiff_t) samples.size(), 2 * rate / 5);
            float peak = 0.0f;
            for (auto s = samples.begin(); s != firstFifthOfASecond; ++s)
                peak = std::max (peak, std::abs (*s));
            EXPECT_GT (peak, 0.05f) << "the first chord is missing";
            if (c.sameAsOffline)
            {
                EXPECT_TRUE (readBytes (out) == readBytes (reference)) << "the render differs from the offline bounce";
            }
        }
    }

    std::filesystem::remove_all (home);
}
