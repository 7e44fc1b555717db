/*
 * Checks WLF_VoiceLanes::render, which renders several voices side by side, against each voice's
 * own ProcessBlock, bit for bit. It also checks the four-wide sine against the one-wide one. Twins
 * builds two identical voices for each Body from a zone that makeBodyZone shapes differently per
 * index. One set goes through render in calls of changing length, and the other goes through
 * ProcessBlock. After every call, both the output frames and the voice state (expectSameVoice)
 * must match. Bodies can be released at a chosen call, made to run away through an infinite shaper
 * curve, or stopped before rendering, so voices end inside calls.
 */
#include "WLF_Sine.h"
#include "WLF_Voice.h"
#include "WLF_VoiceLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr float kVoiceRate = 44100.0f;
    constexpr float kVoiceControlRate = 500.0f;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr int kLanes = WLF_VoiceLanes::numLanes;
    constexpr double kTwoPi = 6.283185307179586;

    // Comparing raw bits makes 0 and -0 differ and lets two identical NaNs match, which == would
    // not.
    uint32_t bitsOf (float x)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    //==============================================================================
    /** One body voice of a case: its pitch, where its phase and envelope tick stand, when it is let go. */
    struct Body
    {
        int note;
        // Starting phase of the voice's first oscillator.
        float phase;
        // Starting envelope tick count, set differently per body so envelope ticks fall at
        // different frames in each lane.
        int32_t envelopeCounter;
        int releaseAtCall;      // -1: held throughout
        bool poisoned;          // its zone's curve is infinite far from the centre: loud swings run away
        bool idleOnEntry;       // its envelope is already stopped when rendering starts
    };

    struct LanesCase
    {
        const char* name;
        std::vector<Body> bodies;
        // Total frames the case renders, split over calls of the lengths in the test.
        int frames;
    };

    // Builds an oscillator zone (zoneKind 1, waveform 3) whose cutoff, resonance, shaper offset
    // and shaper curve all shift with index, so every lane carries different filter and shaper
    // state.
    std::unique_ptr<WLF::KeyZoneStruct> makeBodyZone (const Body& body, int index)
    {
        auto zone = std::make_unique<WLF::KeyZoneStruct>();
        zone->keyHigh = 127;
        zone->velocityHigh = 127;
        zone->zoneKind = 1;
        zone->osc1Waveform = 3;
        zone->oscPhaseReset = 1;
        zone->AmpEnvA = 0.004f;
        zone->AmpEnvD = 0.05f;
        zone->AmpEnvS = 0.4f;
        zone->AmpEnvR = 0.003f;
        zone->FiltEnvD = 0.02f;
        zone->FiltEnvS = 0.5f;
        // A poisoned body plays at 4 rather than 1.5, so that its swings go far from the centre of
        // the shaper table.
        zone->AmpLevel = body.poisoned ? 4.0f : 1.5f;
        zone->Pan = 0.5f;
        zone->KeyTrack = 1.0f;
        zone->FilterType = 4;
        zone->FiltCutoff = 0.3f + 0.1f * static_cast<float> (index);
        zone->FiltReso = 0.1f * static_cast<float> (index);
        zone->shaperOn = 1;
        zone->shaperPlacement = 0;
        zone->shaperOffset = 0.05f * static_cast<float> (index) - 0.1f;

        // 512 entries span x from -1 up to just below 1 in steps of 1/256, with entry 256 at x =
        // 0. In a poisoned zone every entry from 300 up is infinite; entry 300 is x = 0.171875.
        for (int i = 0; i < 512; ++i)
        {
            const float x = static_cast<float> (i) / 256.0f - 1.0f;
            const float curve = std::tanh ((1.2f + 0.2f * static_cast<float> (index)) * x) + 0.05f * x * x;
            zone->shaperTable[i] = body.poisoned && i >= 300 ? kInfinity : curve;
        }

        return zone;
    }

    /** The same bodies twice: one set renders side by side, the other voice by voice. */
    struct Twins
    {
        WLF::SingleSampleStruct placeholder;
        // Declared before the voice vectors, so the zones are destroyed after the voices that were
        // given raw pointers to them.
        std::vector<std::unique_ptr<WLF::KeyZoneStruct>> zones;
        std::vector<std::unique_ptr<WLF_Voice>> sideBySide, alone;

        explicit Twins (const std::vector<Body>& bodies)
        {
            placeholder.pan = 0.5f;
            placeholder.channels = 1;
            placeholder.sampleRate = kVoiceRate;

            for (size_t i = 0; i < bodies.size(); ++i)
            {
                zones.push_back (makeBodyZone (bodies[i], static_cast<int> (i)));

                // Both twins of a body go through the same set-up steps in the same order, so they
                // start in identical state.
                for (auto* set : { &sideBySide, &alone })
                {
                    auto voice = std::make_unique<WLF_Voice> (kVoiceRate, kVoiceControlRate);
                    voice->setZoneAndSample (zones.back().get(), &placeholder, nullptr);
                    voice->NoteOn (bodies[i].note, 100, true);
                    // These lines set by hand what a control tick would otherwise set: the level,
                    // the cutoff and an equal-tempered frequency, where note 69 is 440 Hz and note
                    // 81 is 880 Hz.
                    voice->ampLevel = voice->baseLevel;
                    voice->filter->setCutoff (zones.back()->FiltCutoff);
                    voice->osc1.setFrequency (static_cast<float> (440.0 * std::pow (2.0, (bodies[i].note - 69) / 12.0)));
                    voice->osc1.phase = bodies[i].phase;
                    voice->envelopeCounter = bodies[i].envelopeCounter;

                    // Stopping the envelope before any rendering makes the body end during its
                    // first call.
                    if (bodies[i].idleOnEntry)
                        voice->ampEnvelope.Stop();

                    set->push_back (std::move (voice));
                }
            }
        }
    };

    // Compares note, oscillator phase, filter state, outputs, envelope tick and envelope state,
    // with every float compared by its bits.
    void expectSameVoice (const WLF_Voice& actual, const WLF_Voice& expected, const char* which)
    {
        SCOPED_TRACE (which);
        EXPECT_EQ (actual.note, expected.note);
        EXPECT_EQ (bitsOf (actual.osc1.phase), bitsOf (expected.osc1.phase));
        EXPECT_EQ (bitsOf (actual.onePole.stateLeft), bitsOf (expected.onePole.stateLeft));
        EXPECT_EQ (bitsOf (actual.lastOutput), bitsOf (expected.lastOutput));
        EXPECT_EQ (bitsOf (actual.level), bitsOf (expected.level));
        EXPECT_EQ (actual.envelopeCounter, expected.envelopeCounter);
        EXPECT_EQ (bitsOf (actual.ampOut), bitsOf (expected.ampOut));
        EXPECT_EQ (bitsOf (actual.filterEnvOut), bitsOf (expected.filterEnvOut));
        EXPECT_EQ (actual.ampEnvelope.state, expected.ampEnvelope.state);
        EXPECT_EQ (bitsOf (actual.ampEnvelope.output), bitsOf (expected.ampEnvelope.output));
        EXPECT_EQ (bitsOf (actual.filterEnvelope.output), bitsOf (expected.filterEnvelope.output));
    }

    class VoiceLanesTest : public ::testing::TestWithParam<LanesCase>
    {
    };
}

//==============================================================================
TEST (PhaseSineTest, StaysWithinItsErrorOfTheSineOverThePeriod)
{
    struct Range
    {
        const char* what;
        float from, to;
    };

    // Every quarter and its edges, the wrap, and the little beyond a period the oscillator's step can
    // leave before it wraps.
    const Range ranges[] = {
        { "first quarter", 0.0f, 0.25f },      { "second quarter", 0.25f, 0.5f },
        { "third quarter", 0.5f, 0.75f },      { "fourth quarter", 0.75f, 1.0f },
        { "around a half", 0.4999f, 0.5001f }, { "around the wrap", 0.9999f, 1.0001f },
        { "the next period", 1.0f, 2.0f },     { "just below zero", -0.5f, 0.0f },
    };

    // For each range, samples 200001 evenly spaced phases and keeps the worst absolute error
    // against the double-precision sine of the same float phase.
    for (const auto& range : ranges)
    {
        SCOPED_TRACE (range.what);
        constexpr int steps = 200000;
        double worst = 0.0;
        float worstPhase = range.from;

        for (int i = 0; i <= steps; ++i)
        {
            // The phase is formed in float, so the reference sine sees exactly the float value the
            // function under test receives.
            const float phase = range.from + (range.to - range.from) * static_cast<float> (i) / steps;
            const double error = std::fabs (WLF_Sine::ofPhase (phase) - std::sin (kTwoPi * static_cast<double> (phase)));

            if (error > worst)
            {
                worst = error;
                worstPhase = phase;
            }
        }

        EXPECT_LE (worst, 1.75e-7) << "at phase " << worstPhase;
    }

    // Exact zeros at phases 0 and 1, NaN passed through, and a non-finite result for infinity.
    EXPECT_EQ (WLF_Sine::ofPhase (0.0f), 0.0f);
    EXPECT_EQ (WLF_Sine::ofPhase (1.0f), 0.0f);
    EXPECT_LE (std::fabs (WLF_Sine::ofPhase (0.25f)), 1.0f + 1.75e-7f);
    EXPECT_TRUE (std::isnan (WLF_Sine::ofPhase (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE (std::isfinite (WLF_Sine::ofPhase (kInfinity)));
}

#if WLF_SINE_SSE2
// Compares every lane of the four-wide form with the one-wide form. The inputs are signed zeros,
// edges near a half, huge magnitudes, infinities, NaN, the smallest denormal, and a sweep of
// 100000 phases from -0.1 to about 1.9.
TEST (PhaseSineTest, FourWideFormGivesTheSameBitsAsTheOneWide)
{
    std::vector<float> phases = { 0.0f, -0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 1e-30f, 0.49999997f, 0.50000006f,
                                  -0.5f, -0.7f, 1.4999999f, 2.5f, 3.0e9f, -3.0e9f, kInfinity, -kInfinity,
                                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min() };

    for (int i = 0; i < 100000; ++i)
        phases.push_back (static_cast<float> (i) * 2.0e-5f - 0.1f);

    // Pads with 0.125 to a whole number of lanes, so the last unaligned load reads only vector
    // elements.
    while (phases.size() % kLanes != 0)
        phases.push_back (0.125f);

    for (size_t i = 0; i < phases.size(); i += kLanes)
    {
        alignas (16) float four[kLanes];
        _mm_store_ps (four, WLF_Sine::ofPhase4 (_mm_loadu_ps (phases.data() + i)));

        for (int k = 0; k < kLanes; ++k)
        {
            const float one = WLF_Sine::ofPhase (phases[i + static_cast<size_t> (k)]);

            // NaN results are only required to be NaN, since their bits may differ between the two
            // forms.
            if (std::isnan (one))
                EXPECT_TRUE (std::isnan (four[k])) << phases[i + static_cast<size_t> (k)];
            else
                EXPECT_EQ (bitsOf (four[k]), bitsOf (one)) << phases[i + static_cast<size_t> (k)];
        }
    }
}
#endif

//==============================================================================
TEST_P (VoiceLanesTest, LanesGiveExactlyWhatEachVoiceGivesAlone)
{
    const auto& c = GetParam();
    Twins twins (c.bodies);
    const int count = static_cast<int> (c.bodies.size());

    // Call lengths below and at the lanes' limit, so that voices end and run away at many places in a call.
    const int lengths[] = { 64, 13, 1, 64, 37, 64, 2, 64, 50 };
    int done = 0;
    bool anyEnded = false;

    for (int call = 0; done < c.frames; ++call)
    {
        // Each call takes the next length in the cycle, clipped to what is left. For example, 2000
        // frames end with a call cut short to fit.
        const int n = std::min (lengths[call % 9], c.frames - done);

        // Both twins are released at the start of the same call, before rendering, so they stay in
        // step.
        for (int i = 0; i < count; ++i)
        {
            if (c.bodies[static_cast<size_t> (i)].releaseAtCall == call)
            {
                twins.sideBySide[static_cast<size_t> (i)]->ampEnvelope.Release();
                twins.alone[static_cast<size_t> (i)]->ampEnvelope.Release();
            }
        }

        // The lanes are rebuilt each call from the voices that canRunSideBySide. laneOf maps a
        // body to its lane, or -1 when it is left out.
        WLF_Voice* lanes[kLanes];
        int laneOf[kLanes] = { -1, -1, -1, -1 };
        int used = 0;

        for (int i = 0; i < count; ++i)
        {
            if (twins.sideBySide[static_cast<size_t> (i)]->canRunSideBySide())
            {
                laneOf[i] = used;
                lanes[used++] = twins.sideBySide[static_cast<size_t> (i)].get();
            }
        }

        // The case stops once no voice qualifies, even if frames remain.
        if (used == 0)
            break;

        // Output is interleaved by frame: lane k of frame f sits at f * kLanes + k.
        alignas (16) float out[WLF_VoiceLanes::maxFrames * kLanes];
        // Number of frames each lane actually sounded during this call.
        int sounded[kLanes] = {};
        WLF_VoiceLanes::render (lanes, used, n, out, sounded);

        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE (testing::Message() << "voice " << i << ", frames " << done << " + " << n);
            auto& alone = *twins.alone[static_cast<size_t> (i)];

            // A voice left out of the lanes must already have ended in its alone twin, and it is
            // not rendered further.
            if (laneOf[i] < 0)
            {
                EXPECT_LT (alone.note, 0) << "a voice that ended goes on alone";
                continue;
            }

            std::vector<float> expected (static_cast<size_t> (n), 0.0f);
            alone.ProcessBlock (expected.data(), n);

            const int lane = laneOf[i];
            EXPECT_LE (sounded[lane], n);

            // A voice still playing after the call must sound every frame. One that ended may stop
            // early, and its frames past sounded count as 0 to match the alone twin's zero-filled
            // buffer.
            if (alone.note >= 0)
            {
                EXPECT_EQ (sounded[lane], n);
            }

            for (int f = 0; f < n; ++f)
            {
                const float actual = f < sounded[lane] ? out[f * kLanes + lane] : 0.0f;
                ASSERT_EQ (bitsOf (actual), bitsOf (expected[static_cast<size_t> (f)])) << "frame " << done + f;
            }

            // Beyond the output, the state left behind must match, or later calls would drift
            // apart.
            expectSameVoice (*lanes[lane], alone, "after the call");
            anyEnded = anyEnded || alone.note < 0;
        }

        done += n;
    }

    // Cases with a release, a poisoned curve or an idle start must see some voice end, and the
    // other cases must see none end.
    const bool expectsEnds = std::any_of (c.bodies.begin(), c.bodies.end(), [] (const Body& b)
                                          { return b.releaseAtCall >= 0 || b.poisoned || b.idleOnEntry; });
    EXPECT_EQ (anyEnded, expectsEnds) << "the case does not show what it names";
}

// Each Body reads note, phase, envelope tick, release call, poisoned, idle on entry; the last
// number is the case's frame count. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P (Cases, VoiceLanesTest, ::testing::Values (
    LanesCase { "four_bodies_held_with_envelope_ticks_at_different_frames",
                { { 60, 0.0f, 4, -1, false, false }, { 64, 0.3f, 1, -1, false, false },
                  { 67, 0.7f, 2, -1, false, false }, { 96, 0.95f, 3, -1, false, false } }, 2000 },
    LanesCase { "two_lanes",
                { { 40, 0.1f, 0, -1, false, false }, { 52, 0.9f, 2, -1, false, false } }, 700 },
    LanesCase { "three_lanes",
                { { 41, 0.5f, 1, -1, false, false }, { 77, 0.2f, 3, -1, false, false },
                  { 108, 0.0f, 0, -1, false, false } }, 700 },
    LanesCase { "lanes_ending_at_different_frames",
                { { 60, 0.0f, 4, 3, false, false }, { 62, 0.4f, 1, 5, false, false },
                  { 65, 0.6f, 2, 5, false, false }, { 70, 0.8f, 3, 8, false, false } }, 1500 },
    LanesCase { "a_lane_running_away_mid_call",
                { { 60, 0.0f, 4, -1, false, false }, { 84, 0.2f, 1, -1, true, false },
                  { 64, 0.5f, 2, 6, false, false }, { 67, 0.9f, 3, -1, false, false } }, 1500 },
    LanesCase { "a_lane_already_ended_on_entry",
                { { 60, 0.0f, 4, -1, false, true }, { 64, 0.2f, 1, -1, false, false } }, 300 }),
    [] (const testing::TestParamInfo<LanesCase>& tested) { return std::string (tested.param.name); });
