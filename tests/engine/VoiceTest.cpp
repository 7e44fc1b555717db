/*
 * Tests WLF_Voice one sample at a time through ProcessSample. The fixture zone and sample play at
 * a level of exactly 1, at note 60 against root key 60. start binds the zone, the sample and the
 * loaded frames, calls NoteOn, then copies the base increment and level into the live fields and
 * sets the filter cutoff. The cases cover playback rate, envelope ticks, sample ends and loops,
 * velocity curves, damaged frames, runaway stages that must end the voice silently, the
 * waveshaper, string delay ranges, and oscillator zones.
 */
#include "WLF_Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class VoiceTest : public ::testing::Test
{
protected:
    static constexpr float kRate = 44100.0f;
    static constexpr float kControlRate = 500.0f;
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // gtest builds a new fixture for each test, so every test starts with a fresh voice and zone.
    std::unique_ptr<WLF_Voice> voice = std::make_unique<WLF_Voice> (kRate, kControlRate);
    std::unique_ptr<WLF::KeyZoneStruct> zone = std::make_unique<WLF::KeyZoneStruct>();
    WLF::SingleSampleStruct sample;
    WLF::StereoSampleStruct frames;

    // Also called by hand after the zone is reset to defaults, to reapply these settings; it
    // rewrites the sample fields as well.
    void SetUp() override
    {
        // A zone whose level is exactly 1 from the first sample: flat envelope, no velocity response.
        zone->keyHigh = 127;
        zone->velocityHigh = 127;
        zone->AmpEnvType = CAHDSRenv::curveFlat;
        zone->AmpEnvS = 1.0f;
        zone->FiltEnvS = 1.0f;
        zone->AmpLevel = 1.0f;
        zone->KeyTrack = 1.0f;
        zone->Pan = 0.5f;
        zone->FiltCutoff = 1.0f;

        sample.sampleRate = kRate;
        sample.rootKey = 60;
        sample.pan = 0.5f;
        sample.wholeInMemory = 1;
        sample.keyHigh = 127;
        sample.velocityHigh = 127;
    }

    // The frames are stereo only when a right channel is given. With an empty right, the second
    // copy moves nothing and the sample is marked one channel.
    void loadFrames (const std::vector<float>& left, const std::vector<float>& right = {})
    {
        const bool stereo = ! right.empty();
        frames.prepare (static_cast<int> (left.size()), stereo);
        std::copy (left.begin(), left.end(), frames.leftFrames.begin());
        std::copy (right.begin(), right.end(), frames.rightFrames.begin());
        sample.frames = static_cast<int> (left.size());
        sample.channels = stereo ? 2 : 1;
    }

    // Turns the strings on with half feedback, light damping, direct level 1 and no exciter
    // output.
    void useStrings()
    {
        zone->stringsOn = 1;
        zone->string1Feedback = 0.5f;
        zone->string2Feedback = 0.5f;
        zone->string1Damping = 0.3f;
        zone->string2Damping = 0.3f;
        zone->exciterCutoff = 0.8f;
        zone->directLevel = 1.0f;
        zone->exciterOutLevel = 0.0f;
        zone->stringHighPass = 0.0f;
    }

    // Binds and starts the voice, then sets what the player's next control tick would set.
    void start (int note, int velocity = 100)
    {
        voice->setZoneAndSample (zone.get(), &sample, &frames);
        voice->NoteOn (note, velocity, true);
        voice->increment = voice->baseIncrement;
        voice->ampLevel = voice->baseLevel;
        voice->filter->setCutoff (zone->FiltCutoff);
    }

    // Both channels start at 0 before ProcessSample, so what comes back is the voice's output
    // alone.
    std::pair<float, float> step()
    {
        float left = 0.0f, right = 0.0f;
        voice->ProcessSample (left, right);
        return { left, right };
    }

    // Value i is i * stepSize; for example, ramp(64, 0.01f) runs from 0 to 0.63.
    static std::vector<float> ramp (int count, float stepSize)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (static_cast<float> (i) * stepSize);

        return values;
    }
};

//==============================================================================
TEST_F (VoiceTest, RampAtHalfSpeedGivesTheMidpoints)
{
    for (const bool stereo : { false, true })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        loadFrames (ramp (64, 0.01f), stereo ? ramp (64, -0.02f) : std::vector<float>());
        start (48);     // an octave below the root key

        // Note 48 against root 60 at the sample's own rate reads frames at half speed. Output n is
        // then the frame value at position n / 2, so 0.01 * n / 2 = 0.005 * n, and 120 samples
        // reach position 59.5 of the 64 frames.
        ASSERT_NEAR (voice->increment, 0.5, 1e-7);

        for (int n = 0; n < 120; ++n)
        {
            const auto [left, right] = step();
            ASSERT_GE (voice->note, 0) << "sample " << n;
            EXPECT_NEAR (left, 0.005f * static_cast<float> (n), 1e-5f) << "sample " << n;
            EXPECT_NEAR (right, (stereo ? -0.01f : 0.005f) * static_cast<float> (n), 1e-5f) << "sample " << n;
        }
    }
}

TEST_F (VoiceTest, RetriggeredEnvelopesTickOnTheFirstSample)
{
    loadFrames (std::vector<float> (64, 0.5f));
    zone->AmpEnvType = 0;
    zone->AmpEnvA = 0.0f;
    start (60);

    // The first tick of an attack of the shortest length already lands above zero.
    const auto [left, right] = step();
    EXPECT_GT (voice->ampOut, 0.0f);
    EXPECT_GT (left, 0.0f);
    // The envelope counter counts 0, 1, 2, 3 and back to 0. The first step leaves it at 0, four
    // steps at 3, and the fifth returns it to 0.
    EXPECT_EQ (voice->envelopeCounter, 0);

    for (int n = 1; n < 4; ++n)
        step();

    EXPECT_EQ (voice->envelopeCounter, 3);
    step();
    EXPECT_EQ (voice->envelopeCounter, 0);
}

TEST_F (VoiceTest, SampleEndFreesTheVoiceUnlessStringsAreOn)
{
    loadFrames (std::vector<float> (32, 0.5f));
    start (60);

    // Of 32 frames at 0.5, the first 31 calls give 0.5 and the 32nd gives silence, freeing the
    // voice.
    for (int n = 0; n < 31; ++n)
        EXPECT_EQ (step().first, 0.5f) << "sample " << n;

    EXPECT_EQ (voice->note, 60);
    EXPECT_EQ (step(), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (voice->note, -1);
    EXPECT_EQ (voice->level, 0.0f);

    // With strings on, the voice outlives its sample: the note holds for 2000 samples, the frames
    // are let go, and the output after sample 40 still exceeds 1e-4.
    useStrings();
    zone->AmpEnvType = 0;
    zone->AmpEnvR = 0.05f;
    start (60, 127);

    float loudestAfterEnd = 0.0f;

    for (int n = 0; n < 2000; ++n)
    {
        const auto [left, right] = step();
        ASSERT_EQ (voice->note, 60) << "sample " << n;
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));

        if (n > 40)
            loudestAfterEnd = std::max (loudestAfterEnd, std::fabs (left));
    }

    EXPECT_EQ (voice->loadedFrames, nullptr);
    EXPECT_GT (loudestAfterEnd, 1e-4f) << "the strings ring on after the sample";

    // Released, the strings fade with the envelope and then end the voice.
    voice->ampEnvelope.Release();
    // Both the amp envelope and pulse are released, and the voice must then end within one second
    // of samples.
    voice->pulse.Release();
    int n = 0;

    for (; n < static_cast<int> (kRate) && voice->note >= 0; ++n)
        step();

    EXPECT_EQ (voice->note, -1);
    EXPECT_LT (n, static_cast<int> (kRate));
}

TEST_F (VoiceTest, AttackSamplesLoopAndReleaseSamplesDoNot)
{
    loadFrames (ramp (16, 0.1f));
    // loopEnd 8 with loopLength 4 loops frames 4 to 7. Output times 10, rounded, is the frame
    // index heard, since frame i holds 0.1 * i.
    sample.loopEnd = 8;
    sample.loopLength = 4;

    sample.triggerType = 0;
    start (60);
    std::vector<float> heard;

    for (int n = 0; n < 16; ++n)
        heard.push_back (std::round (step().first * 10.0f));

    EXPECT_EQ (heard, (std::vector<float> { 0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7 }));
    EXPECT_EQ (voice->note, 60);

    sample.triggerType = 1;
    start (60, 127);
    heard.clear();

    while (voice->note >= 0)
        heard.push_back (std::round (step().first * 10.0f));

    // The release sample plays frames 0 to 14 straight through, then a final 0 on the call that
    // ends the voice.
    EXPECT_EQ (heard, (std::vector<float> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0 }));
}

//==============================================================================
TEST_F (VoiceTest, VelocityCurveStaysANumberDownToVelocityZero)
{
    struct Case
    {
        int velocity;
        int triggerType;
        float velocityCurve;
        float ampVelocity;
        float expectedLevel;
    };

    // With curve 0, velocity 64 gives (64 - 1) / 126 = 0.5. With curve 1 the same value is raised
    // to the sixth power, 0.015625. Velocities 0 and 1 both give 0, and AmpVelocity 0 gives full
    // level whatever the velocity.
    const Case cases[] = {
        { 0, 0, 0.5f, 1.0f, 0.0f },                                     // a release request at silence
        { 0, 1, 0.5f, 1.0f, 0.0f },                                     // its release sample
        { 1, 0, 1.0f, 1.0f, 0.0f },
        { 127, 0, 1.0f, 1.0f, 1.0f },
        { 127, 1, 0.5f, 0.3f, 1.0f },                                   // release samples follow velocity alone
        { 64, 0, 0.0f, 1.0f, 63.0f / 126.0f },                          // curve 0 is linear
        { 64, 0, 1.0f, 1.0f, std::pow (63.0f / 126.0f, 6.0f) },         // curve 1 is v^6
        { 64, 0, 0.5f, 0.0f, 1.0f },                                    // no velocity response
    };

    loadFrames (std::vector<float> (64, 0.5f));
    // Full filter velocity makes the filter envelope depend on velocity too, so it must also stay
    // finite at velocity 0.
    zone->FiltVelocity = 1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "velocity " << c.velocity << " trigger " << c.triggerType << " curve " << c.velocityCurve);
        sample.triggerType = c.triggerType;
        zone->VelocityCurve = c.velocityCurve;
        zone->AmpVelocity = c.ampVelocity;
        start (60, c.velocity);

        // The voice level and the amp envelope level must agree.
        EXPECT_NEAR (voice->level, c.expectedLevel, 1e-6f);
        EXPECT_NEAR (voice->ampEnvelope.level, c.expectedLevel, 1e-6f);
        EXPECT_TRUE (std::isfinite (voice->filterEnvelope.level));

        for (int n = 0; n < 16; ++n)
        {
            const auto [left, right] = step();
            EXPECT_TRUE (std::isfinite (left) && std::isfinite (right));
        }
    }
}

//==============================================================================
TEST_F (VoiceTest, DamagedFramesAreSilencedSampleBySample)
{
    auto values = std::vector<float> (48, 0.5f);
    values[10] = kNaN;
    values[20] = 3.0f;
    values[30] = -kInfinity;
    loadFrames (values);
    start (60);

    for (int n = 0; n < 40; ++n)
    {
        // A damaged frame also spoils the interpolation from the frame before it, except where the
        // damage is a finite value (3.0): that only silences its own sample.
        const bool silenced = n == 9 || n == 10 || n == 20 || n == 29 || n == 30;
        const auto [left, right] = step();
        EXPECT_EQ (left, silenced ? 0.0f : 0.5f) << "sample " << n;
        EXPECT_EQ (right, left);
    }

    // Damaged frames silence single samples but never end the voice.
    EXPECT_EQ (voice->note, 60);
}

TEST_F (VoiceTest, RunawayStagesEndTheVoiceSilently)
{
    struct Case
    {
        const char* name;
        void (*prepare) (WLF::KeyZoneStruct&);
        bool unstableFilter;
    };

    // Each case poisons one stage of the strings voice. The voice must then end within 20000
    // samples without any non-finite output, leaving level 0.
    const Case cases[] = {
        { "waveshaper table holding NaN",
          [] (WLF::KeyZoneStruct& z) { z.shaperOn = 1; std::fill (std::begin (z.shaperTable), std::end (z.shaperTable), kNaN); },
          false },
        { "waveshaper table holding infinities",
          [] (WLF::KeyZoneStruct& z) { z.shaperOn = 1; z.shaperPlacement = 1; z.shaperTable[300] = kInfinity; },
          false },
        { "exciter shaped through a table holding NaN",
          [] (WLF::KeyZoneStruct& z) { z.shapeExciter = 1; z.shaperTable[256] = kNaN; },
          false },
        { "string feedback far above 1",
          [] (WLF::KeyZoneStruct& z) { z.string1Feedback = 100.0f; z.exciterOutLevel = 0.0f; },
          false },
        { "state-variable filter beyond its stable range",
          [] (WLF::KeyZoneStruct& z) { z.FilterType = 1; },
          true },
    };

    loadFrames (std::vector<float> (20000, 0.5f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        *zone = WLF::KeyZoneStruct();
        SetUp();
        useStrings();
        c.prepare (*zone);
        start (60, 127);

        // The filter coefficient is forced directly, after start, rather than through the zone.
        if (c.unstableFilter)
            voice->svf.f = 4.0f;

        int n = 0;

        for (; n < 20000 && voice->note >= 0; ++n)
        {
            const auto [left, right] = step();
            ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << "sample " << n;
        }

        EXPECT_EQ (voice->note, -1);
        EXPECT_EQ (voice->level, 0.0f);

        // The same voice plays its next, sound note cleanly, strings and all.
        *zone = WLF::KeyZoneStruct();
        SetUp();
        useStrings();
        // The next note uses the same filter type that ran away, at a stable cutoff of 0.3. It
        // must stay alive 200 samples and peak above 0.1, showing that no runaway state carried
        // over.
        zone->FilterType = 1;
        start (60, 127);
        voice->filter->setCutoff (0.3f);

        float loudest = 0.0f;

        for (int m = 0; m < 200; ++m)
        {
            const auto [left, right] = step();
            ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
            loudest = std::max (loudest, std::fabs (left));
        }

        EXPECT_EQ (voice->note, 60);
        EXPECT_GT (loudest, 0.1f);
    }
}

TEST_F (VoiceTest, WaveshaperMapsSilenceToSilenceWhateverItsOffset)
{
    // The table is a sine raised by 0.3, so its middle is not zero; Shape must still map 0 to
    // exactly 0 for every offset, including NaN.
    for (int i = 0; i < 512; ++i)
        zone->shaperTable[i] = std::sin (static_cast<float> (i) * 0.037f) + 0.3f;

    loadFrames (std::vector<float> (8, 0.0f));
    start (60);

    for (const float offset : { 0.0f, -0.5f, 0.5f, 0.13f, 7.0f, -9.0f, kNaN })
    {
        zone->shaperOffset = offset;
        EXPECT_EQ (voice->Shape (0.0f), 0.0f) << "offset " << offset;
        EXPECT_TRUE (std::isfinite (voice->Shape (1.7f)));
        EXPECT_TRUE (std::isfinite (voice->Shape (-40.0f)));
    }
}

TEST_F (VoiceTest, LevelIsAppliedOnceWhereverTheShaperSits)
{
    // A straight-line table makes the shaper pass its input unchanged.
    for (int i = 0; i < 512; ++i)
        zone->shaperTable[i] = static_cast<float> (i - 256) / 256.0f;

    zone->shaperOn = 1;
    loadFrames (ramp (64, 0.01f));

    for (const int placement : { -1, 0, 1 })
    {
        SCOPED_TRACE (placement);
        zone->shaperPlacement = placement;
        start (60);
        // Set after start so that it replaces the base level. An output of exactly 0.5 times the
        // ramp value shows the level is applied once for each placement -1, 0 and 1.
        voice->ampLevel = 0.5f;

        for (int n = 0; n < 40; ++n)
            EXPECT_NEAR (step().first, 0.5f * 0.01f * static_cast<float> (n), 1e-6f) << "sample " << n;
    }
}

//==============================================================================
TEST_F (VoiceTest, StringDelaysStayInsideTheirLinesForAnyTuning)
{
    loadFrames (std::vector<float> (4000, 0.25f));
    useStrings();

    // The two strings are detuned in opposite directions up to 400, at notes 0 and 127, and each
    // delay must stay between 1 and its line length minus 1.
    for (const float coarse : { -400.0f, -60.0f, 0.0f, 60.0f, 400.0f })
    {
        SCOPED_TRACE (coarse);
        zone->string1Coarse = coarse;
        zone->string2Coarse = -coarse;

        for (const int note : { 0, 127 })
        {
            start (note, 127);

            for (const auto* string : { &voice->string1, &voice->string2 })
            {
                EXPECT_GE (string->getDelay(), 1.0);
                EXPECT_LE (string->getDelay(), string->getLength() - 1.0);
            }

            // Stops early if the voice ends before 500 samples.
            for (int n = 0; n < 500 && voice->note >= 0; ++n)
            {
                const auto [left, right] = step();
                ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
            }
        }
    }
}

//==============================================================================
TEST_F (VoiceTest, OscillatorZonePlaysUntilItsEnvelopeEnds)
{
    // An oscillator zone needs no frames, so the sample is reset to defaults and the voice is
    // bound with nullptr frames.
    zone->zoneKind = 1;
    zone->osc1Waveform = 3;     // sine
    zone->osc2Waveform = 0;     // off
    zone->oscPhaseReset = 1;
    sample = WLF::SingleSampleStruct();
    sample.pan = 0.5f;
    voice->setZoneAndSample (zone.get(), &sample, nullptr);
    voice->NoteOn (69, 127, true);
    voice->ampLevel = voice->baseLevel;

    // With no sample rate to convert, the rate ratio and base increment are exactly 1.
    EXPECT_EQ (voice->rateRatio, 1.0);
    EXPECT_DOUBLE_EQ (voice->baseIncrement, 1.0);

    const float phaseStep = voice->osc1.increment;

    for (int n = 0; n < 50; ++n)
    {
        // Output n is a sine of amplitude 0.25 at phase n times the oscillator's own per-sample
        // step, which the voice set from note 69.
        const float expected = 0.25f * std::sin (static_cast<float> (n * phaseStep * 3.14159265358979 * 2.0));
        EXPECT_NEAR (step().first, expected, 1e-5f) << "sample " << n;
    }

    // Stopping the amp envelope ends the voice on the next sample, which is silent.
    voice->ampEnvelope.Stop();
    EXPECT_EQ (step(), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (voice->note, -1);
}
