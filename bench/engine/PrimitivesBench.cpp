/*
 * Times single calls into the building blocks of one voice: a stereo filter step, an envelope
 * step, a saw oscillator sample, a stiff string sample and an LFO tick. Each benchmark builds its
 * object once outside the timed loop and then repeats one call per iteration, so the reported time
 * is the cost of one sample or tick. The filter benchmark is a template, so one body covers three
 * filter types.
 */
#include "CAHDSRenv.h"
#include "CLfoGen.h"
#include "CStiffString.h"
#include "Oscillator.h"
#include "WLF_Filter.h"

#include <benchmark/benchmark.h>

#include <memory>

// Per-sample costs of the building blocks of one voice, at 44.1 kHz.
namespace
{
    constexpr float kRate = 44100.0f;

    // Process is called through a WLF_Filter reference, so every filter type is driven through the
    // same base-class call.
    template <typename FilterType>
    void filterStereo (benchmark::State& state)
    {
        FilterType filter (kRate);
        filter.setStereo (true);
        filter.setCutoff (0.4f);
        filter.setResonance (0.3f);
        WLF_Filter& base = filter;
        float l = 0.1f, r = -0.1f;

        for (auto _ : state)
        {
            // The inputs move by 0.001 each step, so the filter never sees the same pair twice in
            // a row.
            l += 0.001f;
            r -= 0.001f;
            base.Process (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }

    void envelopeTick (benchmark::State& state)
    {
        CAHDSRenv env (kRate);
        env.setTimes (0.01f, 0.01f, 0.5f, 0.5f, 0.3f);
        env.CalcCoefficients();
        env.Start (1.0f);

        for (auto _ : state)
        {
            // Once the envelope reaches sustain it is started again, so the timed steps keep going
            // through the attack and decay stages rather than sitting at a steady level.
            if (env.state == CAHDSRenv::stateSustain)
                env.Start (1.0f);
            benchmark::DoNotOptimize (env.Process());
        }
    }

    void sawSample (benchmark::State& state)
    {
        Oscillator osc (kRate);
        osc.setFrequency (220.0f);

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (osc.getValue());
            osc.Advance();
        }
    }

    void stiffStringSample (benchmark::State& state)
    {
        CStiffString string (kRate);
        // The second argument is range(0) divided by three, so the two runs use 0.0 and 1.0.
        string.Setup (0.9f, static_cast<float> (state.range (0)) / 3.0f, 0.2f, 48);
        string.Tune (48, 1.0f, 1.0, 0.0f, 0.0f);
        double x = 0.5;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (string.Process (x));
            // The input alternates in sign and shrinks by 0.999 each sample: 0.5, -0.4995, 0.499,
            // and so on.
            x = -x * 0.999;
        }
    }

    void lfoTick (benchmark::State& state)
    {
        auto lfo = std::make_unique<CLfoGen> (500.0f);
        lfo->CreateTables();
        lfo->setWaveform (1);
        lfo->setFrequency (5.0);

        // Each iteration is exactly one Tick, with nothing else in the timed loop.
        for (auto _ : state)
            benchmark::DoNotOptimize (lfo->Tick());
    }
}

BENCHMARK_TEMPLATE (filterStereo, StereoSVF12);
BENCHMARK_TEMPLATE (filterStereo, WLF_LadderFilter);
BENCHMARK_TEMPLATE (filterStereo, ResonantLowPass1Pole);
BENCHMARK (envelopeTick);
BENCHMARK (sawSample);
BENCHMARK (stiffStringSample)->Arg (0)->Arg (3);
BENCHMARK (lfoTick);
