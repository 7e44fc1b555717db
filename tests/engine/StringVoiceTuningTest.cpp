#include "DSP_Utils.h"
#include "EngineTestInstrument.h"
#include "support/StringPitch.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using EngineTest::LoadedEngine;
namespace ZoneOffset = TestData::ZoneOffset;

namespace
{
    /** A string zone whose only sound is its strings, excited by a burst of noise. */
    struct StringZoneCase
    {
        const char* name;
        float balance;                  // 0: string 1 alone; 1: string 2 alone
        float stiffness, coarse, fine;  // of the string that sounds
    };

    TestData::DataFileDescription makeStringInstrument (const StringZoneCase& c)
    {
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        const bool first = c.balance < 0.5f;

        zone.setInt (ZoneOffset::stringsOn, 1).setFloat (ZoneOffset::stringBalance, c.balance);
        zone.setFloat (ZoneOffset::CoarseTune, 0.3f);
        zone.setFloat (ZoneOffset::exciterCutoff, 1.0f).setFloat (ZoneOffset::directLevel, 0.0f);
        zone.setFloat (ZoneOffset::exciterOutLevel, 0.0f).setFloat (ZoneOffset::AmpEnvR, 0.2f);

        for (int offset : { ZoneOffset::string1Feedback, ZoneOffset::string2Feedback })
            zone.setFloat (offset, 0.9f);

        for (int offset : { ZoneOffset::string1Damping, ZoneOffset::string2Damping })
            zone.setFloat (offset, 0.3f);

        zone.setFloat (first ? ZoneOffset::string1Stiffness : ZoneOffset::string2Stiffness, c.stiffness);
        zone.setFloat (first ? ZoneOffset::string1Coarse : ZoneOffset::string2Coarse, c.coarse);
        zone.setFloat (first ? ZoneOffset::string1Fine : ZoneOffset::string2Fine, c.fine);
        description.zones.push_back (zone);

        auto sample = EngineTest::makeSample (0, 60, 4000);
        EngineTest::fillWithNoise (sample.leftFloat, 12345u);

        sample.fineTune = -0.12f;
        description.samples.push_back (sample);
        return description;
    }

    const StringZoneCase stringZoneCases[] = {
        { "string 1, one stiffness section", 0.0f, 0.45f, 0.0f, 0.15f },
        { "string 2, two sections and its own offsets", 1.0f, 0.9f, -1.0f, 0.3f },
        { "string 2, four sections", 1.0f, 1.5f, 0.0f, 0.0f },
    };
}

class StringVoiceTuningTest : public ::testing::TestWithParam<StringZoneCase>
{
};

// Each zone is a case of its own: every key of the keyboard is a long render, and the cases run side by side.
TEST_P (StringVoiceTuningTest, EveryKeyOfAStringZoneSoundsWithinACentThroughThePlayer)
{
    // The zone's coarse tune and key tracking, the sample's fine tune, the tuning option and the string's own
    // offsets all reach the strings' pitch.
    constexpr float tuningHz = 442.0f;
    const double rate = EngineTest::testSampleRate;
    const auto& c = GetParam();

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (makeStringInstrument (c)));
    engine.player().SetTuning (tuningHz);

    const double zoneRatio = static_cast<double> (tuningHz / 440.0f) * DSP_Utils::Exp256 ((0.3 - 0.12f) * 0.693147 / 12.0);
    const double stringRatio = DSP_Utils::Exp256 ((static_cast<double> (c.coarse) + c.fine) * 0.693147 / 12.0);
    // The engine stretches the zones' key tracking on load: the target follows the zone as loaded.
    const double keyTrack = (*engine.player().zones)[0].KeyTrack;
    const int excitation = static_cast<int> (0.1 * rate);   // the exciter's gate has closed by then
    double worst = 0.0;
    int worstKey = 0;

    for (int key = 21; key <= 108; ++key)
    {
        const double hz = static_cast<float> (440.0 * std::pow (1.0 + keyTrack, (key - 69) / 12.0) * zoneRatio * stringRatio);
        std::vector<float> out (static_cast<size_t> (StringPitch::samplesNeeded (hz, rate, excitation)));

        engine.midi (0x90, static_cast<unsigned char> (key), 100);

        for (auto& sample : out)
        {
            float buses[WLF_Player::numOutputBuses][2] = {};
            engine.player().RenderFrame (buses);
            sample = buses[0][0];
        }

        ASSERT_GT (engine.soundingVoices(), 0) << key;
        engine.player().AllSoundsOff();

        const double cents = StringPitch::cents (StringPitch::measure (out, static_cast<size_t> (excitation), hz, rate), hz);

        if (std::fabs (cents) > std::fabs (worst))
        {
            worst = cents;
            worstKey = key;
        }
    }

    EXPECT_LT (std::fabs (worst), 1.0) << "key " << worstKey << " is " << worst << " cents off";
}

INSTANTIATE_TEST_SUITE_P (Zones, StringVoiceTuningTest, ::testing::ValuesIn (stringZoneCases), CaseName());

namespace
{
    /** Level of the partial at hz in x[from, to): a Hann-windowed correlation with the partial's frequency. */
    double partialLevel (const std::vector<float>& x, size_t from, size_t to, double hz, double rate)
    {
        const double w = 2.0 * M_PI * hz / rate;
        const double span = static_cast<double> (to - from);
        double re = 0.0, im = 0.0;

        for (size_t n = from; n < to; ++n)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (n - from) / span);
            re += window * x[n] * std::cos (w * static_cast<double> (n));
            im += window * x[n] * std::sin (w * static_cast<double> (n));
        }

        return std::hypot (re, im) / span;
    }

    /** How fast a key's fundamental dies away, in dB per second, through the player at a rate. */
    double fundamentalDecayDbPerSecond (float rate, int key)
    {
        // Voiced as the dark model's bodies are: no stiffness, a heavy loss filter, feedback near 1.
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        zone.setInt (ZoneOffset::stringsOn, 1).setFloat (ZoneOffset::stringBalance, 0.0f);
        zone.setFloat (ZoneOffset::string1Feedback, 0.999f).setFloat (ZoneOffset::string1Damping, 0.95f);
        zone.setFloat (ZoneOffset::stringHighPass, 0.2f).setFloat (ZoneOffset::exciterCutoff, 1.0f);
        zone.setFloat (ZoneOffset::directLevel, 0.0f).setFloat (ZoneOffset::exciterOutLevel, 0.0f);
        description.zones.push_back (zone);

        auto sample = EngineTest::makeSample (0, 60, 4000);
        EngineTest::fillWithNoise (sample.leftFloat, 12345u);
        description.samples.push_back (sample);

        LoadedEngine engine (rate);

        if (! engine.load (description))
            return 0.0;

        engine.player().AlterZoneParameter (0, "KeyTrack", 1.0);
        engine.midi (0x90, static_cast<unsigned char> (key), 100);
        std::vector<float> out (static_cast<size_t> (0.5 * rate));

        for (auto& frame : out)
        {
            float buses[WLF_Player::numOutputBuses][2] = {};
            engine.player().RenderFrame (buses);
            frame = buses[0][0];
        }

        // Two windows 0.3 s apart, once the exciter has long stopped.
        const double hz = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        const auto at = [rate] (double seconds) { return static_cast<size_t> (seconds * rate); };
        const double early = partialLevel (out, at (0.1), at (0.2), hz, rate);
        const double late = partialLevel (out, at (0.4), at (0.5), hz, rate);
        return 20.0 * std::log10 (early / late) / 0.3;
    }
}

// The string's loss filter is a per-sample low-pass whose damping the data voices at 44.1 kHz. At a lower rate a
// high key's fundamental lies higher in the filter's band: taken as it stands, the damping would cost it several
// times more on every pass, the note would die within a fraction of a second, and the reverberation after it,
// not the string, would set the pitch a listener hears.
TEST (StringVoiceRingTest, AStringRingsAsLongAtALowRateAsAtTheRateItsDataIsVoicedFor)
{
    for (int key : { 72, 84, 88, 92, 96 })
    {
        const double voiced = fundamentalDecayDbPerSecond (44100.0f, key);
        ASSERT_GT (voiced, 1.0) << "key " << key << " does not die away at 44100 Hz";

        for (float rate : { 22050.0f, 32000.0f })
        {
            const double decay = fundamentalDecayDbPerSecond (rate, key);
            EXPECT_NEAR (decay, voiced, 0.03 * voiced) << "key " << key << " at " << rate << " Hz";
        }
    }
}
