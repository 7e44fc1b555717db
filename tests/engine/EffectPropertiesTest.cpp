// What must hold for every effect unit at every rate (and every block size, for the unit that works in blocks):
// silence in gives silence out, and loud noise with the most extreme settings stays finite and bounded.

#include "AmpStage.h"
#include "CMutingSystem.h"
#include "CPhaser.h"
#include "CPingPongDelay.h"
#include "CZanSimpleChorus.h"
#include "FX_Reverb.h"
#include "MonoSemiParametricEQ.h"
#include "OutputGain.h"
#include "SoftLimiter.h"
#include "TremoloUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using BlockProcessor = std::function<void (float* left, float* right, int n)>;

    // One effect under test: its name for case names, its allowed peak, and a factory. Each test
    // builds a fresh unit from the rate and block size, so no state carries over from another
    // test.
    struct UnitCase
    {
        std::string name;
        float bound;   // largest magnitude allowed for input noise within -1..1
        std::function<BlockProcessor (float sampleRate, int blockSize)> make;
        bool dependsOnBlockSize = false;   // the others work sample by sample, whatever the block
    };

    // The processor's copies of the lambda share one unit through the shared pointer. The step
    // gets each frame by reference and writes its output in place.
    template <typename Unit, typename Step>
    BlockProcessor perSample (std::shared_ptr<Unit> unit, Step step)
    {
        return [unit, step] (float* left, float* right, int n)
        {
            for (int i = 0; i < n; ++i)
                step (*unit, left[i], right[i]);
        };
    }

    // Seed 99 gives the same response on every run. The envelope shrinks by 0.995 per tap, so tap
    // 699 is scaled by about 0.4 x 0.03 = 0.012.
    std::vector<float> randomIr (std::size_t length)
    {
        std::mt19937 random (99);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> ir (length);
        float envelope = 0.4f;
        for (auto& h : ir)
        {
            h = value (random) * envelope;
            envelope *= 0.995f;
        }
        return ir;
    }

    std::vector<UnitCase> unitCases()
    {
        std::vector<UnitCase> cases;

        // Every band at its top setting and the mid band at 8000 Hz. The unit is mono: the left
        // output is copied to the right, and the right input is ignored.
        cases.push_back ({ "Equaliser", 200.0f, [] (float sr, int)
        {
            auto eq = std::make_shared<MonoSemiParametricEQ> (sr);
            eq->lowBand.gain = EqBand::gainForSetting (1.0f);
            eq->midBand.gain = EqBand::gainForSetting (1.0f);
            eq->highBand.gain = EqBand::gainForSetting (1.0f);
            eq->SetMidFrequency (8000.0f);
            return perSample (eq, [] (MonoSemiParametricEQ& u, float& l, float& r) { l = r = u.Process (l); });
        } });

        // One case for each preset, at the top rate and at depth 1.15, the largest value the
        // writer thread below sets.
        for (int preset = 0; preset < CPhaser::kNumPresets; ++preset)
            cases.push_back ({ "PhaserPreset" + std::to_string (preset), 50.0f, [preset] (float sr, int)
            {
                auto phaser = std::make_shared<CPhaser> (sr);
                phaser->ApplyPreset (preset);
                phaser->SetRate (1.0f);
                phaser->depth = 1.15f;
                return perSample (phaser, [] (CPhaser& u, float& l, float& r) { l = r = u.Process (l); });
            } });

        cases.push_back ({ "Limiter", 2.0f, [] (float sr, int)
        {
            auto limiter = std::make_shared<SoftLimiter> (sr);
            limiter->SetLimit (1.0f);
            return perSample (limiter, [] (SoftLimiter& u, float& l, float& r) { l = r = u.Process (l); });
        } });

        // The convolver is set up with the block size as its partition size, so this is the one
        // case marked as depending on the block.
        cases.push_back ({ "AmpStage", 40.0f, [] (float, int blockSize)
        {
            auto cabinet = std::make_shared<fftconvolver::FFTConvolver>();
            const auto ir = randomIr (700);
            cabinet->init ((std::size_t) blockSize, ir.data(), ir.size());
            return BlockProcessor ([cabinet] (float* left, float* right, int n)
            {
                AmpStage::Process (left, n, 1.0f, *cabinet);
                std::copy (left, left + n, right);
            });
        }, true });

        cases.push_back ({ "Chorus", 3.0f, [] (float sr, int)
        {
            auto chorus = std::make_shared<CZanSimpleChorus> (sr);
            return perSample (chorus, [] (CZanSimpleChorus& u, float& l, float& r) { u.Process (l, r); });
        } });

        for (int type : { 0, 1 })
            cases.push_back ({ "TremoloType" + std::to_string (type), 1.0f, [type] (float sr, int)
            {
                auto tremolo = std::make_shared<TremoloUnit> (sr);
                tremolo->SetType (type);
                tremolo->depth = 1.0f;
                tremolo->SetRate (1.0f);
                return perSample (tremolo, [] (TremoloUnit& u, float& l, float& r) { u.Process (l, r); });
            } });

        // The delay feeds the reverb at the feedback and decay the writer thread reaches at most.
        // Every 5000 frames the reverb's buffers are rebuilt, with 0.5 at frame 5000 and 1.5 at
        // frame 10000, so the rebuild happens while sound is passing.
        cases.push_back ({ "DelayIntoReverb", 400.0f, [] (float sr, int)
        {
            struct Pair
            {
                explicit Pair (float rate) : delay (rate), reverb (rate) {}
                CPingPongDelay delay;
                FX_Reverb reverb;
                int frames = 0;
            };
            auto pair = std::make_shared<Pair> (sr);
            pair->delay.level = 1.0f;
            pair->delay.feedback = 0.95f;
            pair->delay.time = 0.3f;
            pair->delay.spread = 0.7f;
            pair->reverb.level = 1.0f;
            pair->reverb.decay = 0.85f;
            pair->reverb.SetDamp (0.0f);
            return perSample (pair, [] (Pair& u, float& l, float& r)
            {
                if (++u.frames % 5000 == 0)
                    u.reverb.MakeRevBuffers (u.frames % 10000 == 0 ? 1.5f : 0.5f);
                u.delay.Process (l, r);
                u.reverb.Process (l, r, u.delay.leftOut, u.delay.rightOut, u.delay.smoothedLevel);
            });
        } });

        // The output stage may exceed full scale only by 0.001.
        cases.push_back ({ "OutputGain", 1.001f, [] (float sr, int)
        {
            auto gain = std::make_shared<OutputGain> (sr);
            return perSample (gain, [] (OutputGain& u, float& l, float& r) { u.Process (l, r); });
        } });

        // The frame counter sits in a shared pointer, so it carries on across blocks. MuteQ is
        // called every 3000 frames while the audio runs.
        cases.push_back ({ "MutingSystem", 1.0f, [] (float sr, int)
        {
            auto muting = std::make_shared<CMutingSystem> (sr);
            auto frames = std::make_shared<int> (0);
            return BlockProcessor ([muting, frames] (float* left, float* right, int n)
            {
                for (int i = 0; i < n; ++i)
                {
                    if (++*frames % 3000 == 0)
                        muting->MuteQ ([] {}, *frames % 2);
                    muting->Process (left[i], right[i]);
                }
            });
        } });

        return cases;
    }

    struct PropertyCase
    {
        UnitCase unit;
        float sampleRate;
        int blockSize;
    };

    // GoogleTest calls this to describe a parameter in failure messages.
    void PrintTo (const PropertyCase& c, std::ostream* os)
    {
        *os << c.unit.name << " at " << c.sampleRate << " Hz in blocks of " << c.blockSize;
    }

    // Units that work sample by sample get only the block size of 441, while the block-size case
    // gets all four sizes at each rate.
    std::vector<PropertyCase> propertyCases()
    {
        std::vector<PropertyCase> cases;
        for (const auto& unit : unitCases())
            for (float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f })
                for (int blockSize : { 1, 64, 441, 512 })
                    if (unit.dependsOnBlockSize || blockSize == 441)
                        cases.push_back ({ unit, sampleRate, blockSize });
        return cases;
    }

    // Builds names such as ChorusRate44100Block441, using only characters GoogleTest accepts in
    // parameter names.
    std::string propertyName (const ::testing::TestParamInfo<PropertyCase>& info)
    {
        return info.param.unit.name + "Rate" + std::to_string ((int) info.param.sampleRate) + "Block"
               + std::to_string (info.param.blockSize);
    }

    // Runs total frames through the processor in blocks, with input from fill, checking each output frame.
    template <typename Fill, typename Check>
    void run (BlockProcessor& process, int blockSize, int total, Fill fill, Check check)
    {
        std::vector<float> left ((std::size_t) blockSize), right ((std::size_t) blockSize);
        // The last block may be short: 0.3 s at 22050 Hz is 6615 frames, which in blocks of 512
        // gives 12 full blocks and then 471 frames.
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = std::min (blockSize, total - done);
            for (int i = 0; i < n; ++i)
                fill (left[(std::size_t) i], right[(std::size_t) i]);
            process (left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
                check (left[(std::size_t) i], right[(std::size_t) i], done + i);
        }
    }
}

class EffectProperties : public ::testing::TestWithParam<PropertyCase>
{
};

TEST_P (EffectProperties, SilentOnSilence)
{
    const auto& param = GetParam();
    auto process = param.unit.make (param.sampleRate, param.blockSize);

    // 0.3 s of exact zeros must give exact zeros, so no unit may add any offset of its own.
    run (process, param.blockSize, (int) (0.3f * param.sampleRate),
         [] (float& l, float& r) { l = r = 0.0f; },
         [] (float l, float r, int frame)
         {
             ASSERT_EQ (l, 0.0f) << "frame " << frame;
             ASSERT_EQ (r, 0.0f) << "frame " << frame;
         });
}

TEST_P (EffectProperties, FiniteAndBoundedOnLoudNoise)
{
    const auto& param = GetParam();
    auto process = param.unit.make (param.sampleRate, param.blockSize);
    // Fixed seeds make the noise repeat from run to run. Left and right get independent values, so
    // stereo units see a true stereo input.
    std::mt19937 random (17);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    const float bound = param.unit.bound;

    run (process, param.blockSize, (int) (0.6f * param.sampleRate),
         [&] (float& l, float& r) { l = value (random); r = value (random); },
         [bound] (float l, float r, int frame)
         {
             ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "frame " << frame;
             ASSERT_LE (std::abs (l), bound) << "frame " << frame;
             ASSERT_LE (std::abs (r), bound) << "frame " << frame;
         });
}

INSTANTIATE_TEST_SUITE_P (Units, EffectProperties, ::testing::ValuesIn (propertyCases()), propertyName);

// Settings are written by whichever thread changes a parameter while the audio thread renders.
TEST (EffectSettings, ChangeSafelyWhileTheAudioThreadRenders)
{
    const float sampleRate = 48000.0f;
    MonoSemiParametricEQ eq (sampleRate);
    CPhaser phaser (sampleRate);
    SoftLimiter limiter (sampleRate);
    CZanSimpleChorus chorus (sampleRate);
    TremoloUnit tremolo (sampleRate);
    CPingPongDelay delay (sampleRate);
    FX_Reverb reverb (sampleRate);
    OutputGain output (sampleRate);
    std::atomic<bool> done { false };

    // The writer changes every setting on each pass, while the loop below reads those settings
    // through Process.
    std::thread writer ([&]
    {
        std::mt19937 random (4);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (! done)
        {
            const float v = value (random);
            eq.lowBand.gain = EqBand::gainForSetting (v);
            // A cubic curve over 400 to 8000 Hz: v = 0.5 gives 400 + 950 = 1350 Hz.
            eq.SetMidFrequency (400.0f + 7600.0f * v * v * v);
            phaser.depth = 0.85f + 0.3f * v;
            phaser.SetRate (v);
            limiter.SetLimit (v);
            chorus.depth = v;
            tremolo.depth = v;
            tremolo.SetRate (v);
            delay.level = v * v;
            delay.time = v;
            delay.feedback = 0.95f * v;
            delay.spread = v;
            reverb.level = v * v;
            reverb.decay = 0.85f * v;
            reverb.SetDamp (v);
            output.target = v;
            std::this_thread::yield();
        }
    });

    std::mt19937 random (5);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    float meter = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        // Mono units run first and stereo units after. The reverb takes the delay's outputs, as it
        // does in the delay-into-reverb case.
        float mono = limiter.Process (phaser.Process (eq.Process (value (random))));
        float left = mono, right = mono;
        chorus.Process (left, right);
        tremolo.Process (left, right);
        delay.Process (left, right);
        reverb.Process (left, right, delay.leftOut, delay.rightOut, delay.smoothedLevel);
        output.Process (left, right);
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << "frame " << i;
        // Reads the display values as well, so they are read while the settings change.
        meter = std::max (meter, phaser.lfoValue.get() + tremolo.getDisplayValue() + output.peakLevel.get());
    }
    done = true;
    // The writer uses the units by reference, so it must stop and be joined before they leave
    // scope.
    writer.join();
    EXPECT_TRUE (std::isfinite (meter));
}
