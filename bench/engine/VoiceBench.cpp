// Cost of one voice sample step: the engine runs up to 192 of them per output sample.

#include "WLF_Voice.h"
#include "WLF_VoiceLanes.h"

#include <benchmark/benchmark.h>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr float kRate = 44100.0f;
    constexpr float kControlRate = 500.0f;
    // Four seconds of audio at kRate.
    constexpr int kFrames = 4 * 44100;

    // A stereo piano-like voice: a long sample read at a non-integer speed through the ladder filter,
    // with or without its string stage.
    struct VoiceFixture
    {
        std::unique_ptr<WLF_Voice> voice = std::make_unique<WLF_Voice> (kRate, kControlRate);
        std::unique_ptr<WLF::KeyZoneStruct> zone = std::make_unique<WLF::KeyZoneStruct>();
        WLF::SingleSampleStruct sample;
        WLF::StereoSampleStruct frames;

        // With strings on, the zone turns on both string models and the exciter; with sineBody on,
        // the voice becomes the sine body instead.
        explicit VoiceFixture (bool strings, bool sineBody = false)
        {
            zone->keyHigh = 127;
            zone->velocityHigh = 127;
            zone->AmpEnvA = 0.002f;
            zone->AmpEnvD = 3.0f;
            zone->AmpEnvS = 0.3f;
            zone->AmpEnvR = 0.5f;
            zone->FiltEnvS = 1.0f;
            zone->AmpLevel = 1.0f;
            zone->AmpVelocity = 0.5f;
            zone->KeyTrack = 1.0f;
            zone->Pan = 0.5f;
            zone->FilterType = 5;
            zone->FiltCutoff = 0.6f;
            zone->FiltReso = 0.2f;

            if (strings)
            {
                zone->stringsOn = 1;
                zone->string1Feedback = 0.9f;
                zone->string1Stiffness = 0.5f;
                zone->string1Damping = 0.2f;
                zone->string2Feedback = 0.9f;
                zone->string2Stiffness = 0.5f;
                zone->string2Damping = 0.2f;
                zone->string2Fine = 0.07f;
                zone->exciterCutoff = 0.7f;
                zone->exciterPulseMode = 1;
                zone->directLevel = 1.0f;
                zone->exciterOutLevel = 0.1f;
                zone->stringHighPass = 0.05f;
            }

            if (sineBody)
            {
                // The piano models' body: a sine swung into a pickup curve, then the one-pole filter.
                zone->zoneKind = 1;
                zone->osc1Waveform = 3;
                zone->oscPhaseReset = 1;
                zone->oscBalance = 0.5f;
                zone->AmpEnvD = 8.0f;
                zone->AmpEnvS = 0.0f;
                zone->FilterType = 4;
                zone->shaperOn = 1;
                zone->shaperPlacement = 0;

                // The 512-entry pickup curve is tanh(2x) with x running from -1 up to just below 1
                // in steps of 1/256.
                for (int i = 0; i < 512; ++i)
                    zone->shaperTable[i] = std::tanh (2.0f * (static_cast<float> (i) / 256.0f - 1.0f));
            }

            // Both channels hold a 0.5-amplitude sine that decays as exp(-t): 261.6 Hz on the left
            // and 262.1 Hz on the right.
            frames.prepare (kFrames, true);

            for (int i = 0; i < kFrames; ++i)
            {
                const auto t = static_cast<float> (i) / kRate;
                frames.leftFrames[static_cast<std::size_t> (i)] = 0.5f * std::sin (6.2831853f * 261.6f * t) * std::exp (-t);
                frames.rightFrames[static_cast<std::size_t> (i)] = 0.5f * std::sin (6.2831853f * 262.1f * t) * std::exp (-t);
            }

            // The sample is marked as 48 kHz while the voice runs at 44.1 kHz, and the voice plays
            // key 62 against root key 60, so the read position moves by a non-integer number of
            // frames each step.
            sample.sampleRate = 48000.0f;
            sample.channels = sineBody ? 1 : 2;
            sample.frames = kFrames;
            sample.rootKey = 60;
            sample.pan = 0.5f;
            sample.wholeInMemory = 1;

            restart();
        }

        // Restarts the note and then sets the increment, the level and the filter cutoff directly
        // to their base values, so every run resumes from the same starting state.
        void restart()
        {
            voice->setZoneAndSample (zone.get(), &sample, &frames);
            voice->NoteOn (62, 100, true);
            voice->increment = voice->baseIncrement;
            voice->ampLevel = voice->baseLevel;
            voice->filter->setCutoff (zone->FiltCutoff);
        }
    };

    /** Flushes denormals to zero while it lives, as the plug-in's render does around the engine. */
    struct FlushDenormals
    {
#if defined(__SSE__)
        // 0x8040 sets the MXCSR flush-to-zero bit (0x8000) and the denormals-are-zero bit (0x40).
        // The saved value is read when the member is initialised, before this body runs.
        FlushDenormals() { _mm_setcsr (saved | 0x8040); }
        ~FlushDenormals() { _mm_setcsr (saved); }
        unsigned int saved = _mm_getcsr();
#endif
    };

    void runVoiceSteps (benchmark::State& state, bool strings)
    {
        // This lives for the whole function, so both the fixture setup and every timed step run
        // with denormals flushed.
        const FlushDenormals flush;
        VoiceFixture fixture (strings);
        auto& voice = *fixture.voice;
        float sum = 0.0f;

        for (auto _ : state)
        {
            // A negative note means the voice has finished. Restarting it inside the loop keeps
            // every timed step on a sounding voice, and the occasional restart counts in the time.
            if (voice.note < 0)
                fixture.restart();

            float left = 0.0f, right = 0.0f;
            voice.ProcessSample (left, right);
            sum += left + right;
        }

        benchmark::DoNotOptimize (sum);
        // An inverted rate over the iteration count gives the time per single voice step.
        state.counters["ns/step"] = benchmark::Counter (static_cast<double> (state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void SineBodyVoiceBlock (benchmark::State& state)
{
    // A body voice renders a run of frames at a time, as the engine asks between control ticks.
    const FlushDenormals flush;
    VoiceFixture fixture (false, true);
    auto& voice = *fixture.voice;
    // Each call renders 64 frames, so the counter divides the time by iterations times 64.
    constexpr int frames = 64;
    float out[frames] = {};

    for (auto _ : state)
    {
        if (voice.note < 0)
            fixture.restart();

        // Renders one 64-frame run into out, writing over its contents each call.
        voice.ProcessBlock (out, frames);
        benchmark::ClobberMemory();
    }

    benchmark::DoNotOptimize (out);
    state.counters["ns/step"] = benchmark::Counter (static_cast<double> (state.iterations()) * frames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void SineBodyVoicesSideBySide (benchmark::State& state)
{
    // Four body voices in the lanes of one vector, as the engine runs them between control ticks.
    const FlushDenormals flush;
    VoiceFixture fixtures[WLF_VoiceLanes::numLanes] = { VoiceFixture (false, true), VoiceFixture (false, true),
                                                         VoiceFixture (false, true), VoiceFixture (false, true) };
    WLF_Voice* voices[WLF_VoiceLanes::numLanes];
    // Holds maxFrames frames for each lane. The 16-byte alignment matches one four-float SSE
    // vector.
    alignas (16) float out[WLF_VoiceLanes::maxFrames * WLF_VoiceLanes::numLanes] = {};
    int sounded[WLF_VoiceLanes::numLanes] = {};

    for (int k = 0; k < WLF_VoiceLanes::numLanes; ++k)
        voices[k] = fixtures[k].voice.get();

    for (auto _ : state)
    {
        for (auto& fixture : fixtures)
            if (fixture.voice->note < 0)
                fixture.restart();

        // All lanes render maxFrames frames in one call, and sounded receives one entry per lane.
        WLF_VoiceLanes::render (voices, WLF_VoiceLanes::numLanes, WLF_VoiceLanes::maxFrames, out, sounded);
        benchmark::ClobberMemory();
    }

    benchmark::DoNotOptimize (out);
    // Divides by lanes times frames, so the figure is per voice per frame and can be set against
    // the single-voice figures.
    state.counters["ns/step"] = benchmark::Counter (static_cast<double> (state.iterations()) * WLF_VoiceLanes::maxFrames
                                                        * WLF_VoiceLanes::numLanes,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

static void SampleVoiceStep (benchmark::State& state)
{
    runVoiceSteps (state, false);
}

static void SampleVoiceWithStringsStep (benchmark::State& state)
{
    runVoiceSteps (state, true);
}

BENCHMARK (SineBodyVoiceBlock);
BENCHMARK (SineBodyVoicesSideBySide);
BENCHMARK (SampleVoiceStep);
BENCHMARK (SampleVoiceWithStringsStep);
