// Parameter values onto the units: the defaults, the edge values and the editor's notifications.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
// Each test gets a fresh processor reset to the table's defaults and prepared at 44.1 kHz with
// 256-sample blocks. The scratch home is declared first, so it is built before the processor and
// destroyed after it.
class ParameterMapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<PluginProjectAudioProcessor>();
        resetToTableDefaults (*processor);
        // The default test's rate-dependent expectations assume this rate. The mid coefficient
        // 1350 × 4 / 44100 ≈ 0.1224 and the tremolo increment 1.8091 / 44100 both hold only at
        // 44.1 kHz.
        prepare (*processor, 44100.0, 256);
    }

    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
};

/** Collects the processor's action messages once the message loop has delivered them. */
struct MessageCollector : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    // Runs the message loop for 50 ms so that action messages already posted get delivered, then
    // hands them over and empties the list. Anything delivered later shows up in the next drain.
    juce::StringArray drain()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto taken = messages;
        messages.clear();
        return taken;
    }

    juce::StringArray messages;
};
} // namespace

TEST_F (ParameterMapping, TableDefaultsReachTheUnits)
{
    auto& p = *processor;
    struct Case { const char* what; float actual; float expected; };
    // The phaser rate is read back in Hz by dividing the LFO's per-sample increment by its seconds
    // per sample.
    const Case cases[] = {
        { "volume", p.outputGain->target.get(), 0.7f },
        { "mid frequency", p.equaliser->midFrequency.get(), 1350.0f },
        { "mid coefficient", p.equaliser->midBand.coefficient.get(), 1350.0f * 4.0f / 44100.0f },
        { "bass gain", p.equaliser->lowBand.gain.get(), 0.0f },
        { "mid gain", p.equaliser->midBand.gain.get(), 0.0f },
        { "treble gain", p.equaliser->highBand.gain.get(), 0.0f },
        { "phaser rate", p.phaser->lfo.increment.get() / p.phaser->lfo.secondsPerSample, 0.8096f },
        { "phaser depth", p.phaser->depth.get(), 1.09f },
        { "tremolo rate", p.tremolo->rate.get(), 1.8091f },
        { "tremolo increment", p.tremolo->increment.get(), 1.8091f / 44100.0f },
        { "tremolo depth", p.tremolo->depth.get(), 0.5f },
        { "limiter input gain", p.limiter->inputGain.get(), 1.0f },
        { "limiter threshold", p.limiter->threshold.get(), 0.25f },
        { "amp drive", p.ampDrive.load(), 0.0f },
        { "chorus depth", p.chorus->depth.get(), 0.0f },
        { "delay level", p.pingPongDelay->level.get(), 0.0f },
        { "delay time", p.pingPongDelay->time.get(), 0.6f },
        { "delay feedback", p.pingPongDelay->feedback.get(), 0.38f },
        { "delay spread", p.pingPongDelay->spread.get(), 1.0f },
        { "reverb level", p.reverb->level.get(), 0.09f },
        { "reverb decay", p.reverb->decay.get(), 0.425f },
        { "reverb damp", p.reverb->dampA.get(), 0.5f },
        { "reverb damp input", p.reverb->dampInputB.get(), 0.5f },
    };

    // The tolerance is relative (1e-4) plus an absolute 1e-7, so the rows expecting 0 still pass
    // with float rounding. For example, 0.7 allows ±0.0000701.
    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, std::abs (c.expected) * 1.0e-4f + 1.0e-7f) << c.what;
}

TEST_F (ParameterMapping, EdgeValues)
{
    auto& p = *processor;
    struct Case { const char* id; float v; std::function<float()> actual; float expected; };
    const Case cases[] = {
        { "sld_EQ_MidFreq", 1.0f, [&] { return p.equaliser->midFrequency.get(); }, 8000.0f },
        { "sld_EQ_MidFreq", 0.0f, [&] { return p.equaliser->midFrequency.get(); }, 400.0f },
        { "sld_EQ_Bass", 0.0f, [&] { return p.equaliser->lowBand.gain.get(); }, -0.748811f },
        { "sld_EQ_Treble", 1.0f, [&] { return p.equaliser->highBand.gain.get(); }, 2.981072f },
        { "sld_Limiter", 1.0f, [&] { return p.limiter->inputGain.get(); }, 2.0f },
        { "sld_Limiter", 1.0f, [&] { return p.limiter->threshold.get(); }, 0.05f },
        { "sld_PhaserRate", 1.0f, [&] { return p.phaser->lfo.increment.get() / p.phaser->lfo.secondsPerSample; }, 20.0f },
        { "sld_TremoloRate", 0.0f, [&] { return p.tremolo->rate.get(); }, 0.01f },
        { "sld_DelayLevel", 0.5f, [&] { return p.pingPongDelay->level.get(); }, 0.25f },
        { "sld_ReverbDamp", 0.2f, [&] { return p.reverb->dampInputA.get(); }, 0.8f },
        { "sld_AmpDrive", 0.6f, [&] { return p.ampDrive.load(); }, 0.6f },
        { "sld_AmpChorus", 0.6f, [&] { return p.chorus->depth.get(); }, 0.6f },
    };

    // The cases run in order on one processor, so each value stays set for the later rows. Both
    // sld_Limiter rows check different units driven by the same value.
    for (const auto& c : cases)
    {
        setParameter (p, c.id, c.v);
        // The tolerance here is purely relative, so a row expecting exactly 0 would need an exact
        // match.
        EXPECT_NEAR (c.actual(), c.expected, std::abs (c.expected) * 1.0e-4f) << c.id << " at " << c.v;
    }
}

TEST_F (ParameterMapping, MidFrequencyCoefficientStopsAtTheBandsLimit)
{
    // At 22050 Hz the band's limit is 5512.5 Hz, a quarter of the rate. The stored mid frequency
    // keeps the requested 8000 Hz, while the coefficient is built from the 5512.5 Hz limit.
    prepare (*processor, 22050.0, 256);
    setParameter (*processor, "sld_EQ_MidFreq", 1.0f);
    const auto& band = processor->equaliser->midBand;
    EXPECT_FLOAT_EQ (processor->equaliser->midFrequency.get(), 8000.0f);
    EXPECT_FLOAT_EQ (band.maxFrequency, 5512.5f);
    EXPECT_FLOAT_EQ (band.coefficient.get(), band.coefficientScale * 5512.5f);
}

TEST_F (ParameterMapping, EveryChangeTellsTheEditorWhichParameter)
{
    MessageCollector collector;
    // Running the loop before registering sends the messages posted during SetUp to nobody, so
    // they cannot appear in the first check.
    collector.drain();
    processor->addActionListener (&collector);

    setParameter (*processor, "sld_Volume", 0.25f);
    setParameter (*processor, "sld_ReverbSize", 1.0f);
    // Volume and reverb size are the first and last table rows, index 0 and index 34.
    EXPECT_EQ (collector.drain(), juce::StringArray ({ "UpdateParameter=0", "UpdateParameter=34" }));

    // A rebuild applies all 35 again, in host order.
    prepare (*processor, 48000.0, 256);
    // After the rebuild, one message per parameter is expected, in index order 0 to numParameters
    // − 1.
    juce::StringArray expected;
    for (int i = 0; i < PluginProject::numParameters; ++i)
        expected.add ("UpdateParameter=" + juce::String (i));
    EXPECT_EQ (collector.drain(), expected);

    // Values that are not numbers never reach the units.
    processor->SetPararameterInternal (0, std::numeric_limits<float>::quiet_NaN());
    // The NaN sent to index 0 leaves the volume at the 0.25 set above.
    EXPECT_FLOAT_EQ (processor->outputGain->target.get(), 0.25f);
    processor->SetPararameterInternal (-1, 0.5f);
    processor->SetPararameterInternal (PluginProject::numParameters, 0.5f);
    // Neither the NaN nor the indices −1 and numParameters, just outside the table, produce a
    // notification.
    EXPECT_TRUE (collector.drain().isEmpty());

    processor->removeActionListener (&collector);
}

TEST_F (ParameterMapping, AmpTypeRunsTheChosenCabinet)
{
    // Through the parameter, the chosen cabinet is running once the fade has passed.
    setParameter (*processor, "cmb_AmpType", 0.4f); // type 2
    // The cabinet switch completes only after one fade cycle at this rate has been rendered.
    renderSamples (*processor, fadeCycleSamples (44100.0), 256);
    EXPECT_TRUE (processor->cabinetLoaded.load());
    // From the table test, 0.5 maps to 2.5 for the amp type, so 0.4 maps to type 2. Type 2 runs
    // the convolver in slot 1.
    EXPECT_EQ (processor->cabinetConvolver.load(), processor->cabinetConvolvers[1].get());
    EXPECT_EQ (processor->cabinetConvolvers[1]->getBlockSize(), 256u);
}
