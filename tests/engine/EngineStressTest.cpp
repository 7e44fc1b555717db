/*
 * Drives one engine from four threads at once: a render loop that plays a rising run of notes with
 * pedal changes, two loaders that alternate between two instrument files, and a parameter thread
 * that sweeps the engine parameters, the tuning and a host-style stop. The two files differ only
 * in the zone's strings flag, so each load swaps in a different instrument. The threads are joined
 * so that render outlives every load and parameter change. The final checks need every load to
 * succeed, every output sample to be finite and the engine to end ready and not loading.
 */
#include "EngineTestInstrument.h"
#include "WLF_UserParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using TestData::DataFileDescription;

namespace
{
    // Builds the basic instrument with five user parameters and filter type 1 on zone 0, and sets
    // the strings flag from the argument.
    DataFileDescription stressInstrument (bool strings)
    {
        auto description = EngineTest::makeBasicInstrument();
        description.header.setUserParameter (0, 1, -1, WLF::FourCharCode ("uzal"))
                          .setUserParameter (1, 1, 0, WLF::FourCharCode ("uzfc"))
                          .setUserParameter (2, 0, -1, WLF::FourCharCode ("uzwo"))
                          .setUserParameter (3, 1, 0, WLF::FourCharCode ("upor"))
                          .setUserParameter (4, 1, 0, WLF::FourCharCode ("ul1r"));
        description.zones[0].setInt (TestData::ZoneOffset::stringsOn, strings ? 1 : 0)
                            .setInt (TestData::ZoneOffset::FilterType, 1);
        return description;
    }
}

// One thread renders as the audio thread would (notes only while not loading) while two others load
// instruments and a third moves every engine parameter and the tuning. Run under ThreadSanitizer it shows
// the hand-over between loader, parameter threads and render is free of races.
TEST (EngineStressTest, RenderWhileOthersLoadAndSetParameters)
{
    EngineTest::TempFile fileA, fileB;
    ASSERT_EQ (TestData::DataFileWriter::writeFile (fileA.path, stressInstrument (false)), "");
    ASSERT_EQ (TestData::DataFileWriter::writeFile (fileB.path, stressInstrument (true)), "");

    CSynth synth (EngineTest::testSampleRate, WLF::DataKeys::instrumentId);
    ASSERT_TRUE (synth.LoadInstrument (fileA.path, {}).ok);

    std::atomic<bool> stop { false };
    std::atomic<int> failedLoads { 0 };
    std::atomic<bool> nonFinite { false };

    std::thread render ([&]
    {
        constexpr int blockSize = 64;
        unsigned char note = 40;

        while (! stop.load())
        {
            WLF_Player& player = *synth.player;

            // Notes go in only while no load is in progress, but frames are rendered either way,
            // so rendering carries on across each instrument hand-over.
            if (! synth.loading.load (std::memory_order_acquire))
            {
                const unsigned char on[3] = { 0x90, note, 100 };
                // The note-off is for the key struck three loop passes earlier, so a few notes
                // overlap at any time.
                const unsigned char off[3] = { 0x80, static_cast<unsigned char> (note - 3), 0 };
                // The pedal is down while bit 3 of the note is set: 40 to 47 down, 48 to 55 up, 56
                // to 63 down, and so on.
                const unsigned char pedal[3] = { 0xB0, 64, static_cast<unsigned char> ((note & 8) != 0 ? 127 : 0) };
                player.ProcessMidi (on, 3);
                player.ProcessMidi (off, 3);
                player.ProcessMidi (pedal, 3);
                // Notes climb from 40 to 90 and then start again at 40.
                note = static_cast<unsigned char> (note >= 90 ? 40 : note + 1);
            }

            for (int i = 0; i < blockSize; ++i)
            {
                float buses[WLF_Player::numOutputBuses][2] = {};
                player.RenderFrame (buses);
                // Mixes the four buses as the engine's mono output does, with bus 1 scaled by the
                // body level smoother, which is advanced once per frame while the parameter thread
                // keeps moving it.
                const float mono = buses[0][0] + synth.bodyLevel.next() * buses[1][0] + buses[2][0] + buses[3][0];

                if (! std::isfinite (synth.ProcessOutputHighPass (mono)))
                    nonFinite = true;
            }
        }
    });

    const auto loader = [&] (const std::string& first, const std::string& second)
    {
        for (int i = 0; i < 3; ++i)
        {
            // loaderOne loads A, B, A and loaderTwo loads B, A, B, so six loads overlap in time.
            const auto& path = (i % 2) == 0 ? first : second;

            // The callback gives 0.3 for every engine parameter the load asks for; any load that
            // reports failure is counted.
            if (! synth.LoadInstrument (path, [] (const std::string&) { return 0.3f; }).ok)
                ++failedLoads;
        }
    };

    std::atomic<bool> loadsDone { false };

    std::thread parameters ([&]
    {
        float value = 0.0f;

        while (! loadsDone.load())
        {
            for (const char* id : CSynth::engineParameterIds)
                synth.SetParameter (id, value);

            synth.SetParameter ("sld_BodyLevel", value);
            synth.SetParameter ("sld_BodyFilter", value);
            // Tuning sweeps from 430 to 450 as value goes from 0 to 1.
            synth.player->SetTuning (430.0f + 20.0f * value);

            // The host's stop: every key up and all sounds off, from this thread.
            if (value == 0.5f)
                synth.player->RunWhileRenderStopped ([&]
                {
                    for (int k = 0; k < WLF_Player::numKeys; ++k)
                        synth.player->NoteOff (k, 0);

                    synth.player->AllSoundsOff();
                });
            // Value steps by 0.125 through nine values from 0 to 1, all exact in float, so the 0.5
            // comparison above is met once per sweep.
            value = value >= 1.0f ? 0.0f : value + 0.125f;
            std::this_thread::yield();
        }
    });

    std::thread loaderOne (loader, fileA.path, fileB.path);
    std::thread loaderTwo (loader, fileB.path, fileA.path);
    loaderOne.join();
    loaderTwo.join();
    // The parameter thread stops only after both loaders finish, and render only after that.
    loadsDone = true;
    parameters.join();
    stop = true;
    render.join();

    EXPECT_EQ (failedLoads.load(), 0);
    EXPECT_FALSE (nonFinite.load());
    // After all six loads, the player must be left ready and no load still flagged.
    EXPECT_EQ (synth.player->ready.load(), 1);
    EXPECT_FALSE (synth.loading.load());
}
