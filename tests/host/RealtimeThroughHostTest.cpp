// The built plug-in driven by corvala-host as a host drives it: what happens on the rendering thread is counted
// by a preloaded library, and offline bounces of one MIDI file with program changes are compared byte for byte.

#include "HostTestSupport.h"
#include "PluginParameters.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <cmath>
#include <sstream>

namespace
{
const std::string countingSo = CORVALA_REALTIME_COUNTING_SO;

using Events = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

/** Pedalled four-note chords every 50 ms for three seconds, with every mapped controller moved (switches flicked
    every 25 ms), pitch bend, all notes off, and the given program changes (tick, program). */
Events makeBusyPiece (const std::vector<std::pair<uint32_t, int>>& programChanges)
{
    Events events;
    int note = 36;
    for (uint32_t tick = 0; tick < 3 * ticksPerSecond; tick += ticksPerSecond / 20)
    {
        const int step = (int) (tick / (ticksPerSecond / 20));
        if (step % 20 == 0)
            events.push_back ({ tick, { 0xb0, 64, 127 } });
        if (step % 20 == 15)
            events.push_back ({ tick, { 0xb0, 64, 0 } });
        for (int k = 0; k < 4; ++k)
        {
            events.push_back ({ tick, { 0x90, (uint8_t) note, (uint8_t) (40 + (step * 7 + k * 11) % 80) } });
            events.push_back ({ tick + ticksPerSecond / 10, { 0x80, (uint8_t) note, 0 } });
            note = note >= 96 ? 36 : note + 1;
        }
        for (const auto& row : PluginProject::Parameters)
            if (row.MidiCC >= 0 && row.MidiCC != 64)
            {
                const bool isSwitch = row.ID.startsWith ("btn") || row.ID.startsWith ("cmb");
                events.push_back ({ tick, { 0xb0, (uint8_t) row.MidiCC, (uint8_t) (isSwitch ? (step % 2) * 127 : (step * 37) % 128) } });
            }
        events.push_back ({ tick, { 0xe0, (uint8_t) (step % 128), (uint8_t) ((step * 3) % 128) } });
        if (step % 25 == 24)
            events.push_back ({ tick, { 0xb0, 123, 0 } });
    }
    for (auto [tick, program] : programChanges)
        events.push_back ({ tick, { 0xc0, (uint8_t) program } });

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return events;
}

/** A simple piece: one held note, the program change given (none when program < 0), a second note later. */
Events makeProgramPiece (uint32_t programTick, int program)
{
    Events events { { 0, { 0x90, 57, 100 } }, { 2 * ticksPerSecond, { 0x80, 57, 0 } },
                    { ticksPerSecond * 3 / 2, { 0x90, 64, 90 } }, { 2 * ticksPerSecond, { 0x80, 64, 0 } } };
    if (program >= 0)
        events.push_back ({ programTick, { 0xc0, (uint8_t) program } });
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return events;
}

CommandResult render (const std::string& home, const std::string& midi, const std::string& out, const std::string& flags,
                      const std::string& preload = {})
{
    return runCommand ((preload.empty() ? std::string() : "LD_PRELOAD='" + preload + "' ") + "HOME='" + home + "' TMPDIR='" + home
                       + "' XDG_CONFIG_HOME='" + home + "/.config' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo
                       + "' --midi '" + midi + "' --out '" + out + "' --tail 0.5 " + flags);
}
} // namespace

TEST (RealtimeThroughHost, TheRenderingThreadNeitherAllocatesNorWaitsNorLocksBeyondTheWrappersOwnLocks)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer owns the allocation and locking functions of the plug-in in this build";
#endif
    const auto home = makeHomeWithTestInstruments ("rt-count");
    ASSERT_FALSE (home.empty());
    writeMidiFile (home + "/busy.mid", makeBusyPiece ({ { ticksPerSecond, 1 }, { 2 * ticksPerSecond, 0 } }));

    // Small blocks on a thread started for the render, as a host's audio thread, so its first block is counted
    // too; once with only the MIDI, once with a parameter (each in turn, piano type included) set before every block.
    struct Case { const char* flags; long allowedHeapCalls; };
    const Case cases[] = {
        { "", 0 },
        // The framework's plug-in wrapper keeps a per-thread flag for the host's setParameter; it allocates its
        // holder the first time a thread calls setParameter, once.
        { "--automate", 1 },
        // A host that says nothing of its threads but runs its audio thread at real-time priority.
        { "--automate --level 0 --realtime-priority", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        const auto result = render (home, home + "/busy.mid", home + "/busy.wav",
                                    std::string ("--block 64 --count-realtime --render-thread ") + c.flags, countingSo);
        if (result.exitCode == 3) // the user may not run a thread at real-time priority
        {
            CORVALA_REQUIRE_OR_SKIP (false, result.output);
        }
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto counts = parseKeyValues (result.output);
        const long blocks = std::stol (counts.at ("realtime-blocks"));
        const long parameterChanges = std::stol (counts.at ("realtime-parameter-changes"));
        ASSERT_GT (blocks, 2000);

        EXPECT_LE (std::stol (counts.at ("realtime-heap-calls")), c.allowedHeapCalls) << result.output;
        // The wrapper locks the processor's callback lock once per block, and the parameter's listener lock once
        // in a host's setParameter that changes the value; nothing else may lock.
        EXPECT_EQ (std::stol (counts.at ("realtime-lock-calls")), blocks + parameterChanges) << result.output;
        // Nor may it sleep, yield or wait: a real-time render plays on in silence rather than wait for a model.
        EXPECT_EQ (std::stol (counts.at ("realtime-wait-calls")), 0) << result.output;

        int channels = 0, rate = 0;
        const auto samples = readFloatWav (home + "/busy.wav", channels, rate);
        float peak = 0.0f;
        for (auto s : samples)
            peak = std::max (peak, std::abs (s));
        EXPECT_GT (peak, 0.01f) << "the passage must be heard for the count to mean anything";
    }
}

// The counting library sees each call by which a thread can sleep or block when a library loaded as a plug-in makes
// it, and none of the calls that never block; while the counting thread counts and another thread makes the same
// call, it sees nothing at all.
TEST (RealtimeThroughHost, TheCountingLibrarySeesEveryWaitOfALoadedLibrary)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer owns the waiting functions in this build";
#endif
    const auto result = runCommand ("LD_PRELOAD='" + countingSo + "' '" CORVALA_WAIT_COUNT_PROBE "' '" CORVALA_BLOCKING_CALL_CASES "'");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    int numCases = 0;
    std::istringstream lines (result.output);
    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind ("case ", 0) != 0)
            continue;
        ++numCases;
        // name|least|counted|elsewhere
        std::vector<std::string> fields;
        std::istringstream parts (line.substr (5));
        for (std::string field; std::getline (parts, field, '|');)
            fields.push_back (field);
        ASSERT_EQ (fields.size(), 4u) << line;
        const auto& name = fields[0];
        const long least = std::stol (fields[1]);
        const long counted = std::stol (fields[2]);
        const long elsewhere = std::stol (fields[3]);
        if (least == 0)
            EXPECT_EQ (counted, 0) << name << " never blocks";
        else
            EXPECT_GE (counted, least) << name;
        EXPECT_EQ (elsewhere, 0) << name << ": calls of another thread were counted";
    }
    ASSERT_GT (numCases, 0) << result.output;
    EXPECT_NE (result.output.find ("cases: " + std::to_string (numCases) + "\n"), std::string::npos) << result.output;
}

TEST (RealtimeThroughHost, CountingNeedsTheLibrary)
{
    const auto home = makeHomeWithTestInstruments ("rt-nolib");
    ASSERT_FALSE (home.empty());
    writeMidiFile (home + "/a.mid", makeProgramPiece (0, -1));
    const auto result = render (home, home + "/a.mid", home + "/a.wav", "--count-realtime");
    EXPECT_NE (result.exitCode, 0);
    EXPECT_NE (result.output.find ("LD_PRELOAD"), std::string::npos) << result.output;
}

TEST (RealtimeThroughHost, OfflineBouncesAreIdenticalAndAProgramChangeActsAtItsSample)
{
    const auto home = makeHomeWithTestInstruments ("rt-bounce");
    ASSERT_FALSE (home.empty());
    constexpr int rate = 44100;
    const uint32_t programTick = ticksPerSecond + 123; // inside a block of 512, not at its start
    writeMidiFile (home + "/with.mid", makeProgramPiece (programTick, 1));
    writeMidiFile (home + "/without.mid", makeProgramPiece (programTick, -1));
    writeMidiFile (home + "/busy.mid", makeBusyPiece ({ { ticksPerSecond / 3, 2 }, { ticksPerSecond * 5 / 3, 1 } }));

    for (auto* piece : { "with", "busy" })
    {
        SCOPED_TRACE (piece);
        const std::string midi = home + "/" + piece + ".mid";
        for (auto* take : { "1", "2" })
        {
            const auto result = render (home, midi, home + "/" + piece + take + ".wav", "--offline --block 512");
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }
        const auto first = readBytes (home + "/" + piece + "1.wav");
        ASSERT_GT (first.size(), (size_t) rate);
        EXPECT_TRUE (first == readBytes (home + "/" + piece + "2.wav")) << "two offline bounces differ";
    }

    const auto result = render (home, home + "/without.mid", home + "/without.wav", "--offline --block 512");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    int channels = 0, sampleRate = 0;
    const auto with = readFloatWav (home + "/with1.wav", channels, sampleRate);
    const auto without = readFloatWav (home + "/without.wav", channels, sampleRate);
    ASSERT_EQ (with.size(), without.size());

    size_t firstDifference = with.size();
    for (size_t i = 0; i < with.size() && firstDifference == with.size(); ++i)
        if (with[i] != without[i])
            firstDifference = i;
    const auto programFrame = (size_t) std::llround ((double) programTick / ticksPerSecond * rate);
    EXPECT_EQ (firstDifference / 2, programFrame) << "the recalled program acts from its event's sample on";
}
