// Switch-type parameters through the processor: they wait, fade out, change at silence and fade back in.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
class SwitchTimeline : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 64;
    static constexpr int fadeSamples = 2205; // 50 ms at 44100 Hz

    void SetUp() override
    {
        ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
        processor = std::make_unique<PluginProjectAudioProcessor>();
        prepare (*processor, rate, blockSize);
        setParameter (*processor, "sld_ReverbLevel", 0.0f); // a dry output, so levels compare plainly
        renderSamples (*processor, fadeCycleSamples (rate), blockSize);

        // The cabinet of amplifier type 1 halves the level: a one-tap impulse response made here, in place
        // of the embedded one, so that the switch itself is what is tested.
        const float impulse[] = { 0.5f };
        auto convolver = std::make_unique<fftconvolver::FFTConvolver>();
        ASSERT_TRUE (convolver->init ((size_t) blockSize, impulse, 1));
        processor->cabinetConvolvers[0] = std::move (convolver);

        juce::MidiBuffer midi;
        const juce::uint8 noteOn[] = { 0x90, 69, 100 };
        midi.addEvent (noteOn, 3, 0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor->processBlock (buffer, midi);
        renderSamples (*processor, 8192, blockSize); // past the attack and the output gain's glide
    }

    struct Block
    {
        int start;          // first sample after the change
        float rms;
        bool cabinet;
        bool phaserOn;
        bool tremoloOn;
        float mutingGain;
    };

    /** Renders numSamples after a change, recording each block's level and switch state. */
    std::vector<Block> renderTimeline (int numSamples)
    {
        std::vector<Block> blocks;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < numSamples; start += blockSize)
        {
            processor->processBlock (buffer, midi);
            blocks.push_back ({ start, buffer.getRMSLevel (0, 0, blockSize), processor->cabinetLoaded.load(),
                                ! processor->phaser->bypassed.get(), ! processor->tremolo->bypassed.get(),
                                processor->mutingSystem->gain });
        }
        return blocks;
    }

    /** Level over count blocks from index first (several periods of the note, so the phase hardly matters). */
    static float levelOver (const std::vector<Block>& blocks, size_t first, size_t count)
    {
        double sum = 0.0;
        for (size_t i = first; i < first + count; ++i)
            sum += (double) blocks.at (i).rms * blocks.at (i).rms;
        return (float) std::sqrt (sum / (double) count);
    }

    /** Start of the first block from which pred holds to the end, or -1. */
    static int settledFrom (const std::vector<Block>& blocks, const std::function<bool (const Block&)>& pred)
    {
        int from = -1;
        for (const auto& b : blocks)
            if (! pred (b))
                from = -1;
            else if (from < 0)
                from = b.start;
        return from;
    }

    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
};
} // namespace

TEST_F (SwitchTimeline, AmplifierTypeChangesAtSilenceAfterTheWaitAndTheFade)
{
    const auto before = renderTimeline (4096);
    constexpr size_t window = 20;
    const float dryLevel = levelOver (before, before.size() - window, window);
    ASSERT_GT (dryLevel, 0.01f);

    setParameter (*processor, "cmb_AmpType", 0.2f); // type 1
    auto blocks = renderTimeline (fadeCycleSamples (rate) + 8192);

    const int switched = settledFrom (blocks, [] (const Block& b) { return b.cabinet; });
    EXPECT_GE (switched, 2 * fadeSamples - blockSize);
    EXPECT_LE (switched, 2 * fadeSamples + blockSize);
    EXPECT_EQ (processor->cabinetConvolver.load(), processor->cabinetConvolvers[0].get());

    // Untouched during the wait, near silence at the switch, half the level once faded back in.
    EXPECT_NEAR (levelOver (blocks, fadeSamples / blockSize - window, window), dryLevel, dryLevel * 0.05f);
    for (const auto& b : blocks)
    {
        if (b.start >= switched - blockSize && b.start <= switched)
        {
            EXPECT_LT (b.mutingGain, 0.05f) << b.start;
        }
    }
    EXPECT_NEAR (levelOver (blocks, blocks.size() - window, window), 0.5f * dryLevel, dryLevel * 0.05f);

    // Type 0 empties the amplifier stage the same way.
    setParameter (*processor, "cmb_AmpType", 0.0f);
    blocks = renderTimeline (fadeCycleSamples (rate) + 8192);
    const int off = settledFrom (blocks, [] (const Block& b) { return ! b.cabinet; });
    EXPECT_GE (off, 2 * fadeSamples - blockSize);
    EXPECT_LE (off, 2 * fadeSamples + blockSize);
    EXPECT_EQ (processor->cabinetConvolver.load(), nullptr);
    EXPECT_NEAR (levelOver (blocks, blocks.size() - window, window), dryLevel, dryLevel * 0.05f);
}

TEST_F (SwitchTimeline, PhaserAndTremoloSwitchesTakeEffectAfterTheFade)
{
    struct Case { const char* id; std::function<bool (const Block&)> on; };
    const Case cases[] = {
        { "btn_PhaserToggle", [] (const Block& b) { return b.phaserOn; } },
        { "btn_TremoloToggle", [] (const Block& b) { return b.tremoloOn; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setParameter (*processor, c.id, 1.0f);
        const auto blocks = renderTimeline (fadeCycleSamples (rate));
        const int from = settledFrom (blocks, c.on);
        EXPECT_GE (from, 2 * fadeSamples - blockSize);
        EXPECT_LE (from, 2 * fadeSamples + blockSize);
        EXPECT_EQ (blocks.back().mutingGain, 1.0f);
    }

    EXPECT_FALSE (processor->displayValues.phaserBypassed.load());
    EXPECT_FALSE (processor->displayValues.tremoloBypassed.load());
}

TEST_F (SwitchTimeline, ChangesCloseTogetherShareOneCycleAndTheLatestValueWins)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    setParameter (*processor, "btn_TremoloToggle", 1.0f);
    setParameter (*processor, "cmb_AmpType", 0.2f);
    renderSamples (*processor, 882, blockSize); // 20 ms
    setParameter (*processor, "btn_PhaserToggle", 1.0f);
    setParameter (*processor, "cmb_AmpType", 0.0f); // replaces the waiting type 1

    int cycles = 0;
    bool wasMuting = false;
    bool tremoloFirst = false;
    for (int done = 0; done < fadeCycleSamples (rate) * 2; done += blockSize)
    {
        processor->processBlock (buffer, midi);
        const bool muting = processor->mutingSystem->state == CMutingSystem::kMuting;
        cycles += muting && ! wasMuting ? 1 : 0;
        wasMuting = muting;
        tremoloFirst = tremoloFirst || (! processor->tremolo->bypassed.get() && processor->phaser->bypassed.get());
    }

    EXPECT_EQ (cycles, 1);
    EXPECT_FALSE (tremoloFirst) << "both changes run at the same silent sample";
    EXPECT_FALSE (processor->tremolo->bypassed.get());
    EXPECT_FALSE (processor->phaser->bypassed.get());
    EXPECT_FALSE (processor->cabinetLoaded.load());
}

TEST_F (SwitchTimeline, SwitchValuesAreTruncatedAndAnyValueAboveZeroIsOn)
{
    const float impulse[] = { 0.25f };
    processor->cabinetConvolvers[1] = std::make_unique<fftconvolver::FFTConvolver>();
    ASSERT_TRUE (processor->cabinetConvolvers[1]->init ((size_t) blockSize, impulse, 1));

    auto& p = *processor;
    const auto index = [] (const char* id) { return PluginProject::getParameterIndexFromID (id); };
    struct Case { const char* what; const char* id; float v; std::function<bool()> holds; };
    const Case cases[] = {
        { "amp 0.39 is type 1", "cmb_AmpType", 0.39f, [&] { return p.cabinetConvolver.load() == p.cabinetConvolvers[0].get(); } },
        { "amp 0.4 is type 2", "cmb_AmpType", 0.4f, [&] { return p.cabinetConvolver.load() == p.cabinetConvolvers[1].get(); } },
        { "amp 0.19 is off", "cmb_AmpType", 0.19f, [&] { return p.cabinetConvolver.load() == nullptr && ! p.cabinetLoaded.load(); } },
        { "phaser type 1.0 is preset 4", "cmb_PhaserType", 1.0f, [&] { return p.phaser->stages.size() == 3 && p.phaser->feedback == 0.0f; } },
        { "phaser type 0 is preset 0", "cmb_PhaserType", 0.0f, [&] { return p.phaser->stages.size() == 8; } },
        { "tremolo switch at 0.001 is on", "btn_TremoloToggle", 0.001f, [&] { return ! p.tremolo->bypassed.get(); } },
        { "tremolo switch at 0 is off", "btn_TremoloToggle", 0.0f, [&] { return p.tremolo->bypassed.get(); } },
        { "tremolo type at 0.001 is auto-pan", "btn_TremoloType", 0.001f, [&] { return p.tremolo->type == 1; } },
        { "tremolo type at 0 is tremolo", "btn_TremoloType", 0.0f, [&] { return p.tremolo->type == 0; } },
    };

    for (const auto& c : cases)
    {
        // Straight to the mapping: a host parameter would snap the value to its steps first.
        p.SetPararameterInternal (index (c.id), c.v);
        renderSamples (p, fadeCycleSamples (rate), blockSize);
        EXPECT_TRUE (c.holds()) << c.what;
    }
}

TEST_F (SwitchTimeline, TheWholeChainAndWhatItsEchoesTakeInChangeAtTheSilentFrame)
{
    // Blocks far longer than the fade-in: the amplifier stage and the mono chain run over a block before the
    // muting gain. An echo a tenth of a second later, at full level, plays back what the delay took in around the
    // silent frame. The cabinet turns the note over, which would make a seam of twice its height.
    const float impulse[] = { -1.0f };
    processor->cabinetConvolvers[1] = std::make_unique<fftconvolver::FFTConvolver>();
    ASSERT_TRUE (processor->cabinetConvolvers[1]->init ((size_t) blockSize, impulse, 1));
    constexpr int longBlock = 8192;
    setParameter (*processor, "sld_DelayLevel", 1.0f);
    setParameter (*processor, "sld_DelayTime", 0.2f);
    setParameter (*processor, "sld_DelayFeedback", 0.0f);

    juce::AudioBuffer<float> buffer (2, longBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    const auto render = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            processor->processBlock (buffer, midi);
            for (int k = 0; k < longBlock; ++k)
                for (int channel = 0; channel < 2; ++channel)
                    out.push_back (buffer.getSample (channel, k));
        }
    };
    const auto largestStep = [&] (size_t from) {
        float largest = 0.0f;
        for (size_t i = std::max<size_t> (from, 2); i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 2]));
        return largest;
    };

    render (3);
    const size_t changedAt = out.size();
    const float own = largestStep (changedAt - 2 * longBlock);
    ASSERT_GT (own, 0.001f);

    setParameter (*processor, "cmb_AmpType", 0.4f); // type 2
    render ((fadeCycleSamples (rate) + (int) (0.3 * rate)) / longBlock + 1);
    ASSERT_TRUE (processor->cabinetLoaded.load());
    const float step = largestStep (changedAt);
    EXPECT_LE (step, 1.5f * own) << "a step of " << step << " through the switch, against " << own << " of the note's own";
}
