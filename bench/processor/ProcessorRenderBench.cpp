// Render cost of the whole processor: a test instrument with every effect on, 1 to 192 sounding voices, two
// sample rates and two block sizes. Prints the real-time factor, the whole cost per sample and the cost per
// sounding voice and sample above that of the same chain with no voice sounding. Times are the rendering
// thread's own processor time, so that other work on a shared machine counts against the render as little as
// it can.
//
// The voices' cost is a difference of two timings, small against the effect chain's for one voice: timed in
// separate stretches, the machine's load drifting in between, it can come out below zero. So every processor of
// one rate and block size is built first, and all of them are timed in short slices, round after round, in an
// order that turns from round to round: each round sees them all under much the same load. The figures are
// medians over the rounds; the per-voice cost is the median of each round's difference from the silent chain's
// slice, given with its quartiles. A difference the rounds do not tell from zero (its lower quartile not above
// zero) is printed as the bound the rounds put on it, never as a cost below zero (RoundStatistics).
//
// A row that plays voices and finds none sounding (the engine had no model when the notes came), or finds fewer
// sounding after the rounds than before them, is refused, and the benchmark fails: its figures would be those of
// silence.

#include "processor/ProcessorTestSupport.h"
#include "RoundStatistics.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

using namespace ProcessorTest;

namespace
{
constexpr double sliceSeconds = 0.2; // audio per processor per round
constexpr int rounds = 15;
constexpr int voiceCounts[] = { 0, 1, 16, 64, 192 };
constexpr int numRows = (int) std::size (voiceCounts);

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

/** The rendering thread's processor nanoseconds per sample over one slice of `blocks` blocks. */
double timeSlice (PluginProjectAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer midi;
    const auto start = threadSeconds();
    for (int b = 0; b < blocks; ++b)
        processor.processBlock (buffer, midi);
    return (threadSeconds() - start) * 1.0e9 / ((double) blocks * buffer.getNumSamples());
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

    std::printf ("whole processor, every effect on; medians of %d interleaved rounds of %.1f s of audio per row;\n"
                 "ns/voice/sample: the median of each round's difference from the row with no voice (its quartiles)\n",
                 rounds, sliceSeconds);
    std::printf ("%-8s %-6s %-7s %-9s %-12s %-14s %s\n", "rate", "block", "voices", "sounding", "RT factor",
                 "ns/sample", "ns/voice/sample");
    int refused = 0;
    for (double rate : { 44100.0, 96000.0 })
        for (int block : { 64, 512 })
        {
            std::vector<std::unique_ptr<PluginProjectAudioProcessor>> processors;
            std::vector<int> sounding;
            for (int voices : voiceCounts)
            {
                processors.push_back (makeProcessor (rate, block, voices));
                sounding.push_back (soundingVoices (*processors.back()->synth->player));
            }

            juce::AudioBuffer<float> buffer (2, block);
            const auto blocks = std::max (1, (int) (sliceSeconds * rate / block));
            std::vector<std::vector<double>> nanosPerSample ((size_t) numRows);
            for (int round = 0; round < rounds; ++round)
                for (int i = 0; i < numRows; ++i)
                {
                    const auto row = (size_t) ((i + round) % numRows);
                    nanosPerSample[row].push_back (timeSlice (*processors[row], buffer, blocks));
                }

            for (size_t row = 0; row < (size_t) numRows; ++row)
            {
                const int voices = voiceCounts[row];
                const int soundingAfter = soundingVoices (*processors[row]->synth->player);
                if (voices > 0 && (sounding[row] == 0 || soundingAfter < sounding[row]))
                {
                    std::printf ("%-8.0f %-6d %-7d %-9d refused\n", rate, block, voices, sounding[row]);
                    std::fflush (stdout);
                    std::fprintf (stderr,
                                  "error: %.0f Hz, block %d: %d notes struck, %d voices sounding before the rounds and "
                                  "%d after; nothing measured\n",
                                  rate, block, voices, sounding[row], soundingAfter);
                    ++refused;
                    continue;
                }

                const double nanos = RoundStatistics::median (nanosPerSample[row]);
                std::printf ("%-8.0f %-6d %-7d %-9d %-12.1f %-14.1f", rate, block, voices, sounding[row],
                             1.0e9 / (rate * nanos), nanos);
                if (sounding[row] > 0)
                {
                    std::vector<double> differences;
                    for (int round = 0; round < rounds; ++round)
                        differences.push_back (nanosPerSample[row][(size_t) round] - nanosPerSample[0][(size_t) round]);
                    std::printf (" %s", RoundStatistics::describeCost (differences, 1.0 / sounding[row], "").c_str());
                }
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
