// The master tuning reaches every kind of voice exactly once: oscillator zones (through either oscillator),
// string zones and sample zones play every key at equal temperament from the chosen A4, at every rate.

#include "EngineTestInstrument.h"
#include "support/CaseName.h"
#include "support/StringPitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

using EngineTest::LoadedEngine;
namespace ZoneOffset = TestData::ZoneOffset;

namespace
{
    // Waveform codes of the zone fields: oscillator 1 counts sine as 3, oscillator 2 as 4 (0 is off there).
    constexpr int kOsc1Sine = 3;
    constexpr int kOsc2Sine = 4;

    constexpr double kSampleHz = 440.0;          // the sample zone's recording, at its root key 69
    constexpr int kSamplePeriodsPerLoop = 22;    // 22 periods of 440 Hz are exactly 2205 frames at 44.1 kHz
    constexpr double kMeasureFromSeconds = 0.1;  // a string's exciter has stopped by then

    TestData::ZoneDescription oscillatorZone (int osc1Waveform, int osc2Waveform, float balance)
    {
        TestData::ZoneDescription zone;
        zone.setInt (ZoneOffset::zoneKind, 1).setInt (ZoneOffset::osc1Waveform, osc1Waveform);
        zone.setInt (ZoneOffset::osc2Waveform, osc2Waveform).setFloat (ZoneOffset::oscBalance, balance);
        return zone;
    }

    /** Oscillator 1 alone, a sine. */
    TestData::DataFileDescription firstOscillatorInstrument()
    {
        TestData::DataFileDescription description;
        description.zones.push_back (oscillatorZone (kOsc1Sine, 0, 0.0f));
        return description;
    }

    /** Oscillator 2 alone (the balance fully its way), a sine at the key's pitch. */
    TestData::DataFileDescription secondOscillatorInstrument()
    {
        TestData::DataFileDescription description;
        description.zones.push_back (oscillatorZone (kOsc1Sine, kOsc2Sine, 1.0f));
        return description;
    }

    /** A string zone whose only sound is its string, excited by a burst of noise. */
    TestData::DataFileDescription stringInstrument (float feedback, float damping, float stiffness, float highPass)
    {
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        zone.setInt (ZoneOffset::stringsOn, 1).setFloat (ZoneOffset::stringBalance, 0.0f);
        zone.setFloat (ZoneOffset::string1Feedback, feedback).setFloat (ZoneOffset::string1Damping, damping);
        zone.setFloat (ZoneOffset::string1Stiffness, stiffness).setFloat (ZoneOffset::stringHighPass, highPass);
        zone.setFloat (ZoneOffset::exciterCutoff, 1.0f).setFloat (ZoneOffset::directLevel, 0.0f);
        zone.setFloat (ZoneOffset::exciterOutLevel, 0.0f);
        description.zones.push_back (zone);

        auto sample = EngineTest::makeSample (0, 60, 4000);
        EngineTest::fillWithNoise (sample.leftFloat, 12345u);

        description.samples.push_back (sample);
        return description;
    }

    /** A stiff string, moderately damped. */
    TestData::DataFileDescription stiffStringInstrument()
    {
        return stringInstrument (0.9f, 0.3f, 0.45f, 0.0f);
    }

    /** A string voiced as the dark model's bodies are: no stiffness, a heavy loss filter (so that high keys
        lose much of their fundamental on every pass at a low rate), feedback near 1 and a high-pass. */
    TestData::DataFileDescription darkStringInstrument()
    {
        return stringInstrument (0.999f, 0.95f, 0.0f, 0.2f);
    }

    /** A sample zone playing a looped 440 Hz sine recorded at 44.1 kHz, root key 69. */
    TestData::DataFileDescription sampleInstrument()
    {
        TestData::DataFileDescription description;
        description.zones.push_back (TestData::ZoneDescription());

        const int loop = static_cast<int> (std::lround (kSamplePeriodsPerLoop * 44100.0 / kSampleHz));
        auto sample = EngineTest::makeSample (0, 69, 0);
        sample.sampleRate = 44100.0f;
        sample.loopStart = loop;
        sample.loopEnd = 2 * loop;
        sample.loopLength = loop;

        // One frame past the loop's end, so that interpolation there reads a real frame.
        for (int i = 0; i <= 2 * loop; ++i)
            sample.leftFloat.push_back (0.5f * static_cast<float> (std::sin (2.0 * M_PI * kSampleHz * i / 44100.0)));

        description.samples.push_back (sample);
        return description;
    }

    // Keys at each rate. Up to 96 kHz: from the bottom to the top, the top two octaves closely (there a
    // period is only a few samples at the low rates). Above, where a low key's measurement takes the longest
    // render, a few keys across the range.
    const std::vector<int> keysUpTo96k { 21, 45, 69, 84, 86, 88, 90, 92, 93, 94, 96, 100, 108 };
    const std::vector<int> keysAbove96k { 45, 69, 88, 96, 108 };

    struct TuningCase
    {
        const char* name;
        TestData::DataFileDescription (*makeInstrument)();
        float sampleRate;
        const std::vector<int>* keys;
    };

    void PrintTo (const TuningCase& c, std::ostream* os) { *os << c.name; }

    std::vector<TuningCase> tuningCases()
    {
        const std::pair<const char*, TestData::DataFileDescription (*)()> kinds[] = {
            { "first oscillator", firstOscillatorInstrument },
            { "second oscillator", secondOscillatorInstrument },
            { "string", stiffStringInstrument },
            { "dark string", darkStringInstrument },
            { "sample", sampleInstrument },
        };
        const std::pair<const char*, float> rates[] = { { " at 22050", 22050.0f }, { " at 32000", 32000.0f },
                                                         { " at 44100", 44100.0f }, { " at 48000", 48000.0f },
                                                         { " at 88200", 88200.0f }, { " at 96000", 96000.0f },
                                                         { " at 192000", 192000.0f } };
        constexpr float highestFullTable = 96000.0f;

        // Names live as long as the test program: the parameter generator keeps pointers to them.
        static std::vector<std::string> names;
        names.reserve (std::size (kinds) * std::size (rates));
        std::vector<TuningCase> cases;

        for (const auto& [kind, make] : kinds)
        {
            for (const auto& [rateName, rate] : rates)
            {
                names.push_back (std::string (kind) + rateName);
                cases.push_back ({ names.back().c_str(), make, rate, rate > highestFullTable ? &keysAbove96k : &keysUpTo96k });
            }
        }

        return cases;
    }
}

class MasterTuningTest : public ::testing::TestWithParam<TuningCase>
{
};

// A case per voice kind and rate: each renders a table of keys at four tunings, and the cases run side by side.
TEST_P (MasterTuningTest, EveryKeySoundsAtEqualTemperamentFromTheChosenA4)
{
    const auto& c = GetParam();
    const double rate = c.sampleRate;

    LoadedEngine engine (c.sampleRate);
    ASSERT_TRUE (engine.load (c.makeInstrument()));

    // The engine stretches the octaves of the first zones on load (the transient zones of a model); a model's
    // bodies lie beyond them, at equal temperament, which is what this zone is given back.
    engine.player().AlterZoneParameter (0, "KeyTrack", 1.0);

    const auto excitation = static_cast<int> (kMeasureFromSeconds * rate);
    std::ostringstream wrong;

    for (float a4 : { 430.0f, 440.0f, 442.0f, 450.0f })
    {
        engine.player().SetTuning (a4);

        for (int key : *c.keys)
        {
            const double expected = a4 * std::pow (2.0, (key - 69) / 12.0);
            std::vector<float> out (static_cast<size_t> (StringPitch::samplesNeeded (expected, rate, excitation)));

            engine.midi (0x90, static_cast<unsigned char> (key), 100);

            for (auto& sample : out)
            {
                float buses[WLF_Player::numOutputBuses][2] = {};
                engine.player().RenderFrame (buses);
                sample = buses[0][0];
            }

            ASSERT_GT (engine.soundingVoices(), 0) << a4 << " Hz, key " << key;
            engine.player().AllSoundsOff();

            const double measured = StringPitch::measure (out, static_cast<size_t> (excitation), expected, rate);
            const double cents = StringPitch::cents (measured, expected);

            if (! (std::fabs (cents) < 1.0))
                wrong << "\n  A4 = " << a4 << " Hz, key " << key << ": " << measured << " Hz against " << expected
                      << " Hz (" << cents << " cents)";
        }
    }

    EXPECT_TRUE (wrong.str().empty()) << "keys off their equal-tempered pitch:" << wrong.str();
}

INSTANTIATE_TEST_SUITE_P (VoiceKindsAndRates, MasterTuningTest, ::testing::ValuesIn (tuningCases()), CaseName());
