// Render cost of the whole processor: a test instrument with every effect on, 1 to 192 sounding voices, two
// sample rates and two block sizes. Prints the real-time factor and the cost per voice per sample (above the
// cost of the chain with no voice sounding). Times are the rendering thread's own processor time, best of a
// few rounds, so that other work on a shared machine does not count against the render. A row that plays voices
// and finds none sounding (the engine had no model when the notes came) is refused, and the benchmark fails: its
// figures would be those of silence.

#include "processor/ProcessorTestSupport.h"

#include <cstdio>
#include <ctime>

using namespace ProcessorTest;

namespace
{
constexpr double measuredSeconds = 1.0; // audio per round
constexpr int rounds = 3;

/** A cabinet-sized impulse response, for builds without the embedded ones. */
std::vector<float> makeImpulse (int length)
{
    std::vector<float> impulse ((size_t) length);
    for (int i = 0; i < length; ++i)
        impulse[(size_t) i] = 0.3f * std::exp (-0.003f * (float) i) * std::sin (0.37f * (float) i);
    return impulse;
}

/** Builds a processor with every effect on and `voices` sustained voices sounding. */
std::unique_ptr<PluginProjectAudioProcessor> makeProcessor (double rate, int block, int voices)
{
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    prepare (*processor, rate, block);

    if (processor->cabinetConvolvers[0] == nullptr || processor->cabinetConvolvers[0]->getBlockSize() == 0)
    {
        const auto impulse = makeImpulse ((int) (2800 * rate / 44100.0));
        processor->cabinetConvolvers[0] = std::make_unique<fftconvolver::FFTConvolver>();
        processor->cabinetConvolvers[0]->init ((size_t) block, impulse.data(), impulse.size());
    }

    const std::pair<const char*, float> settings[] = { { "cmb_AmpType", 0.2f }, { "sld_AmpDrive", 0.5f }, { "sld_AmpChorus", 0.5f },
                                                        { "btn_PhaserToggle", 1.0f }, { "btn_TremoloToggle", 1.0f }, { "sld_DelayLevel", 0.5f },
                                                        { "sld_ReverbLevel", 0.5f }, { "sld_Limiter", 0.3f }, { "sld_EQ_Bass", 0.6f } };
    for (auto [id, value] : settings)
        setParameter (*processor, id, value);
    renderSamples (*processor, fadeCycleSamples (rate), block);

    // Keys 16 upwards, each struck twice once all 96 are taken: a key struck again keeps its first voice.
    juce::MidiBuffer midi;
    for (int n = 0; n < voices; ++n)
    {
        const juce::uint8 on[] = { 0x90, (juce::uint8) (16 + n % 96), (juce::uint8) (60 + n % 60) };
        midi.addEvent (on, 3, 0);
    }
    juce::AudioBuffer<float> buffer (2, block);
    processor->processBlock (buffer, midi);
    renderSamples (*processor, (int) (0.25 * rate), block);
    return processor;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** Processor seconds the rendering thread takes for `seconds` of audio: the best of a few rounds. */
double timeRender (PluginProjectAudioProcessor& processor, double rate, int block, double seconds)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto blocks = (int) (seconds * rate / block);
    double best = 1.0e9;
    for (int r = 0; r < rounds; ++r)
    {
        const auto start = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            processor.processBlock (buffer, midi);
        best = std::min (best, threadSeconds() - start);
    }
    return best * (seconds * rate) / (blocks * block); // scaled to exactly `seconds`
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    ScratchHome home;
    if (const auto error = home.writeInstrument (makeSineInstrument()); ! error.empty())
    {
        std::fprintf (stderr, "cannot write the test instrument: %s\n", error.c_str());
        return 1;
    }

    std::printf ("%-8s %-6s %-7s %-9s %-12s %-14s %s\n", "rate", "block", "voices", "sounding", "RT factor",
                 "ns/sample", "ns/voice/sample");
    int refused = 0;
    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 64, 512 })
        {
            double emptyNanosPerSample = 0.0;
            for (int voices : { 0, 1, 16, 64, 192 })
            {
                auto processor = makeProcessor (rate, block, voices);
                const int sounding = soundingVoices (*processor->synth->player);
                if (voices > 0 && sounding == 0)
                {
                    std::printf ("%-8.0f %-6d %-7d %-9d refused\n", rate, block, voices, sounding);
                    std::fflush (stdout);
                    std::fprintf (stderr, "error: %.0f Hz, block %d: %d notes struck and no voice sounding; nothing measured\n",
                                  rate, block, voices);
                    ++refused;
                    continue;
                }
                const double busy = timeRender (*processor, rate, block, measuredSeconds);
                const double samples = measuredSeconds * rate;
                const double nanosPerSample = busy * 1.0e9 / samples;
                if (voices == 0)
                    emptyNanosPerSample = nanosPerSample;

                std::printf ("%-8.0f %-6d %-7d %-9d %-12.1f %-14.1f", rate, block, voices, sounding,
                             measuredSeconds / busy, nanosPerSample);
                if (sounding > 0)
                    std::printf (" %.2f", (nanosPerSample - emptyNanosPerSample) / sounding);
                std::printf ("\n");
                std::fflush (stdout);
            }
        }

    if (refused > 0)
    {
        std::fprintf (stderr, "error: %d row%s refused: a row with no voice sounding measures silence\n", refused,
                      refused == 1 ? "" : "s");
        return 1;
    }
    return 0;
}
