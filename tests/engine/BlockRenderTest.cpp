#include "EngineTestInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using EngineTest::LoadedEngine;
namespace ZoneOffset = TestData::ZoneOffset;

namespace
{
    /** Zones on several buses: a string zone on bus 0 (keys up to 59), a sample zone on bus 1 (60 and up),
        an oscillator zone through a shaper and a filter on bus 2 and one on bus 5, which the block render
        drops. */
    TestData::DataFileDescription makeMixedInstrument()
    {
        auto description = EngineTest::makeBasicInstrument();
        auto& strings = description.zones[0];
        strings.setInt (ZoneOffset::keyHigh, 59).setInt (ZoneOffset::stringsOn, 1);
        strings.setFloat (ZoneOffset::string1Stiffness, 0.5f).setFloat (ZoneOffset::string1Feedback, 0.8f);
        strings.setFloat (ZoneOffset::exciterCutoff, 0.8f).setFloat (ZoneOffset::directLevel, 0.5f);

        TestData::ZoneDescription sampleZone;
        sampleZone.setInt (ZoneOffset::keyLow, 60).setInt (ZoneOffset::outputBus, 1);
        sampleZone.setFloat (ZoneOffset::AmpEnvR, 0.05f).setFloat (ZoneOffset::AmpEnvD, 0.3f).setFloat (ZoneOffset::AmpEnvS, 0.2f);
        description.zones.push_back (sampleZone);

        for (int bus : { 2, 5 })
        {
            TestData::ZoneDescription oscillators;
            oscillators.setInt (ZoneOffset::zoneKind, 1).setInt (ZoneOffset::osc1Waveform, 3).setInt (ZoneOffset::outputBus, bus);
            oscillators.setInt (ZoneOffset::oscPhaseReset, 1);   // oscillators start at a random phase otherwise
            oscillators.setInt (ZoneOffset::keyLow, 40).setInt (ZoneOffset::keyHigh, 80);
            oscillators.setFloat (ZoneOffset::AmpEnvD, 0.2f).setFloat (ZoneOffset::AmpEnvS, 0.0f);

            // A pickup-like curve, before the level on bus 2 and after the filter on bus 5.
            oscillators.setInt (ZoneOffset::shaperOn, 1).setInt (ZoneOffset::shaperPlacement, bus == 2 ? 0 : 1);
            oscillators.setInt (ZoneOffset::FilterType, 4).setFloat (ZoneOffset::FiltCutoff, 0.4f).setFloat (ZoneOffset::FiltReso, 0.3f);
            oscillators.setFloat (ZoneOffset::AmpLevel, 2.0f).setFloat (ZoneOffset::Pan, bus == 2 ? 0.3f : 0.5f);

            for (int i = 0; i < 512; ++i)
                oscillators.shaperTable.push_back (static_cast<float> (std::tanh (1.5 * (i / 256.0 - 1.0)) + 0.1 * (i / 256.0 - 1.0) * (i / 256.0 - 1.0)));

            description.zones.push_back (oscillators);
        }

        EngineTest::fillWithNoise (description.samples[0].leftFloat, 7u);

        return description;
    }

    struct Step
    {
        int frames;                  // frames to render before the message
        unsigned char status, key, velocity;
    };
}

TEST (BlockRenderTest, ChunksMatchFrameByFrameRenderingExactly)
{
    // Notes start and end, voices end on their own mid-chunk, the pedal holds some, up to nine sine bodies
    // sound at once (two groups side by side and one alone) among other voices on their bus: chunk sizes
    // below, at and across the control tick all give the frame-by-frame sums bit for bit.
    const std::vector<Step> steps = {
        { 0, 0x90, 48, 100 }, { 37, 0x90, 64, 90 }, { 130, 0xB0, 64, 127 }, { 5, 0x90, 72, 60 }, { 300, 0x80, 48, 0 },
        { 211, 0x80, 64, 0 }, { 1, 0x90, 50, 127 },
        { 3, 0x90, 41, 80 }, { 0, 0x90, 43, 70 }, { 0, 0x90, 45, 90 }, { 2, 0x90, 53, 100 }, { 0, 0x90, 55, 110 },
        { 400, 0xB0, 64, 0 }, { 90, 0x80, 72, 0 }, { 6000, 0x80, 50, 0 },
    };

    for (int chunk : { 1, 7, 88, 89, 256, 1000 })
    {
        SCOPED_TRACE (chunk);
        LoadedEngine byFrame, byBlock;
        ASSERT_TRUE (byFrame.load (makeMixedInstrument()));
        ASSERT_TRUE (byBlock.load (makeMixedInstrument()));

        constexpr int mixed = 4;
        std::vector<float> expected[mixed], actual[mixed];

        const auto renderBoth = [&] (int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                float buses[WLF_Player::numOutputBuses][2] = {};
                byFrame.player().RenderFrame (buses);

                for (int b = 0; b < mixed; ++b)
                    expected[b].push_back (buses[b][0]);
            }

            for (int done = 0; done < frames; done += chunk)
            {
                const int n = std::min (chunk, frames - done);
                std::vector<float> block[mixed];
                float* pointers[mixed];

                for (int b = 0; b < mixed; ++b)
                {
                    block[b].assign (static_cast<size_t> (n), 0.0f);
                    pointers[b] = block[b].data();
                }

                byBlock.player().RenderBlock (pointers, mixed, n);

                for (int b = 0; b < mixed; ++b)
                    actual[b].insert (actual[b].end(), block[b].begin(), block[b].end());
            }
        };

        for (const auto& step : steps)
        {
            renderBoth (step.frames);
            byFrame.midi (step.status, step.key, step.velocity);
            byBlock.midi (step.status, step.key, step.velocity);
        }

        renderBoth (3000);

        for (int b = 0; b < mixed; ++b)
        {
            ASSERT_EQ (actual[b].size(), expected[b].size());
            double energy = 0.0;

            for (size_t i = 0; i < expected[b].size(); ++i)
            {
                ASSERT_EQ (actual[b][i], expected[b][i]) << "bus " << b << " frame " << i;
                energy += static_cast<double> (expected[b][i]) * expected[b][i];
            }

            if (b < 3)
            {
                EXPECT_GT (energy, 0.0) << "bus " << b << " stayed silent: the case shows nothing";
            }
        }

        EXPECT_EQ (byBlock.player().peakSoundingVoices, byFrame.player().peakSoundingVoices);
        EXPECT_GE (byBlock.player().peakSoundingVoices, 4);
    }
}
