// A loud chord held while the program changes, for every ordered pair of the factory programs (model changes among
// them): the settings the new program brings glide, crossfade or wait for the muting fade, so the second after the
// change steps no more than 1.5 times the larger of the two programs' own held chords. The built Corvala.so through
// corvala-host: every pair offline, one render per setup (program changes acting at their own sample, so the run is
// the same every time), and a few pairs chosen by a live host's interface thread while its audio thread plays.

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace
{
constexpr int kFactoryPrograms = 12;
constexpr uint8_t kLoudChord[] = { 48, 55, 60, 64, 67 };

// Each segment: the chord struck, the program changed a second later, that second measured, the chord let go.
// A change a second after the strike leaves the strike's own echoes behind: a delay that comes in with the new
// program plays what its lines took in meanwhile, as it would if its level were raised.
constexpr double kPairChangeAfterStrike = 1.0;
constexpr double kPairMeasured = 1.0;
constexpr double kPairReleaseAfterStrike = 2.2;
constexpr double kPairSegment = 2.4;
// Where a live render stops for the model chosen before the next chord: after the last one's release.
constexpr double kBeforeTheStrike = 0.05;
// A program chosen in silence before its own chord: time for the muting fade and the model.
constexpr double kOwnChordLeadIn = 0.6;
// The held chord past its strike, whose transient steps far more than any held note.
constexpr double kHeldPastTheStrike = 0.3;

constexpr float kAllowedOverOwnStep = 1.5f;

struct PairRenderSetup
{
    int rate;
    int block;
    bool pedal; // the keys let go at once and the sustain pedal holds the chord, else the keys hold it
};

std::string describeSetup (const PairRenderSetup& s)
{
    return std::to_string (s.rate) + " Hz, blocks of " + std::to_string (s.block) + (s.pedal ? ", pedal held" : ", keys held");
}

/** MIDI events at seconds, sorted into a file's order when written. */
struct ChordScript
{
    std::vector<std::pair<double, std::vector<uint8_t>>> list;

    void add (double seconds, std::vector<uint8_t> bytes) { list.push_back ({ seconds, std::move (bytes) }); }
    void program (double seconds, int number) { add (seconds, { 0xc0, (uint8_t) number }); }

    /** A loud chord struck at `strike`, held by the keys or by the pedal until `release`. */
    void chord (double strike, double release, bool pedal)
    {
        if (pedal)
            add (strike - 0.01, { 0xb0, 64, 127 });
        for (uint8_t key : kLoudChord)
            add (strike, { 0x90, key, 127 });
        for (uint8_t key : kLoudChord)
            add (pedal ? strike + 0.1 : release, { 0x80, key, 0 });
        if (pedal)
            add (release, { 0xb0, 64, 0 });
    }

    void write (const std::string& path) const
    {
        auto sorted = list;
        std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ticks;
        for (const auto& [seconds, bytes] : sorted)
            ticks.push_back ({ (uint32_t) std::llround (seconds * ticksPerSecond), bytes });
        writeMidiFile (path, ticks);
    }
};

/** The time of a tick the way writeMidiFile stores it: a change is measured from where the host plays it. */
double onMidiTick (double seconds)
{
    return (double) std::llround (seconds * ticksPerSecond) / ticksPerSecond;
}

/** The largest step between neighbouring samples of either channel in [from, to) seconds of a stereo render. */
float largestStepOfEither (const std::vector<float>& samples, int rate, double from, double to)
{
    const auto first = std::max<size_t> (1, (size_t) std::llround (from * rate));
    const auto end = std::min (samples.size() / 2, (size_t) std::llround (to * rate));
    float largest = 0.0f;
    for (size_t i = first; i < end; ++i)
        for (size_t channel = 0; channel < 2; ++channel)
            largest = std::max (largest, std::abs (samples[2 * i + channel] - samples[2 * i - 2 + channel]));
    return largest;
}

/** Every ordered pair of programs once, as one walk from program to program (an Euler circuit of the complete
    directed graph): each change also brings in the program the next one leaves. */
std::vector<int> everyPairOnce()
{
    std::vector<std::vector<int>> next (kFactoryPrograms);
    for (int a = 0; a < kFactoryPrograms; ++a)
        for (int b = 0; b < kFactoryPrograms; ++b)
            if (a != b)
                next[(size_t) a].push_back (b);

    std::vector<int> stack { 0 }, walk;
    while (! stack.empty())
    {
        auto& out = next[(size_t) stack.back()];
        if (out.empty())
        {
            walk.push_back (stack.back());
            stack.pop_back();
        }
        else
        {
            stack.push_back (out.back());
            out.pop_back();
        }
    }
    std::reverse (walk.begin(), walk.end());
    return walk;
}

/** A test home with the shipped piano models, and the render command for it. */
class ProgramChangeGlide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = makeScratchFolder ("program-change");
        ASSERT_FALSE (home.empty());
        installPianoModels (home);
    }

    void TearDown() override { std::filesystem::remove_all (home); }

    /** Renders the MIDI file and returns its stereo samples; empty (with a failure) when the render failed. */
    std::vector<float> render (const ChordScript& events, const PairRenderSetup& setup, const std::string& options)
    {
        const auto midi = home + "/in.mid", out = home + "/out.wav";
        events.write (midi);
        const auto result = runCommand ("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home
                                        + "' CORVALA_SERVER_URL= '" + hostExe + "' render '" + pluginSo + "' --midi '" + midi
                                        + "' --out '" + out + "' --tail 0 --rate " + std::to_string (setup.rate) + " --block "
                                        + std::to_string (setup.block) + " " + options);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        int channels = 0, rate = 0;
        auto samples = readFloatWav (out, channels, rate);
        EXPECT_EQ (channels, 2);
        EXPECT_EQ (rate, setup.rate);
        return result.exitCode == 0 && channels == 2 ? samples : std::vector<float>();
    }

    /** Each program's own held chord, chosen in silence before it: the largest step past the strike, over the
        same stretch a changed segment measures and what comes before it. Offline, program changes at their
        sample. */
    std::vector<float> ownSteps (const PairRenderSetup& setup)
    {
        ChordScript events;
        std::vector<double> strikes;
        for (int p = 0; p < kFactoryPrograms; ++p)
        {
            const double start = 0.1 + p * (kOwnChordLeadIn + kPairSegment);
            events.program (start, p);
            strikes.push_back (start + kOwnChordLeadIn);
            events.chord (strikes.back(), strikes.back() + kPairReleaseAfterStrike, setup.pedal);
        }
        const auto samples = render (events, setup, "--offline");
        std::vector<float> steps;
        for (double strike : strikes)
            steps.push_back (largestStepOfEither (samples, setup.rate, strike + kHeldPastTheStrike, strike + kPairChangeAfterStrike + kPairMeasured));
        return steps;
    }

    /** Plays `walk`: in each segment a chord is struck under one program and the next is chosen a second later,
        offline (a MIDI program change at its sample) or by the host's interface thread while the audio thread
        plays at the pace of the audio. Lists the pairs whose second after the change steps beyond the allowed
        ratio of their own chords, and says how many pairs it measured. */
    std::string stepsBeyondTheirOwn (const std::vector<int>& walk, const PairRenderSetup& setup, bool live, int& measured)
    {
        const auto own = ownSteps (setup);
        if (own.size() != (size_t) kFactoryPrograms)
            return "no own steps";

        ChordScript events;
        std::string options = live ? "--render-thread --paced --program " + std::to_string (walk.front()) : "--offline";
        if (! live)
            events.program (0.05, walk.front());
        std::vector<double> changes;
        for (size_t k = 0; k + 1 < walk.size(); ++k)
        {
            const double strike = 0.3 + kOwnChordLeadIn + (double) k * kPairSegment;
            events.chord (strike, strike + kPairReleaseAfterStrike, setup.pedal);
            // A chord struck while the model chosen before it is still on its way waits for it and sounds once it
            // is in place, which on a slow machine can be inside the next change's measured second: its strike
            // would be taken for a step of that change. The audio thread stops before each chord (as a host's
            // transport may) until that model is in place, so every chord is struck at its time.
            if (live && k > 0)
                options += " --pause-at " + std::to_string (strike - kBeforeTheStrike);
            changes.push_back (onMidiTick (strike + kPairChangeAfterStrike));
            if (live)
                options += " --program-at " + std::to_string (changes.back()) + "=" + std::to_string (walk[k + 1]);
            else
                events.program (changes.back(), walk[k + 1]);
        }

        const auto samples = render (events, setup, options);
        if (samples.empty())
            return "no render";

        std::ostringstream beyond;
        measured = 0;
        for (size_t k = 0; k < changes.size(); ++k)
        {
            const int from = walk[k], to = walk[k + 1];
            const float ownStep = std::max (own[(size_t) from], own[(size_t) to]);
            const float step = largestStepOfEither (samples, setup.rate, changes[k], changes[k] + kPairMeasured);
            if (! (ownStep > 0.001f))
                beyond << "  " << from << " -> " << to << ": the chord is not heard (" << ownStep << ")\n";
            else if (step > kAllowedOverOwnStep * ownStep)
                beyond << "  " << from << " -> " << to << ": " << step << ", " << step / ownStep << " times its own\n";
            ++measured;
        }
        return beyond.str();
    }

    std::string home;
};
} // namespace

TEST_F (ProgramChangeGlide, EveryPairOfFactoryProgramsStepsNoMoreThanItsOwnHeldChordOffline)
{
    const auto walk = everyPairOnce();
    ASSERT_EQ (walk.size(), (size_t) (kFactoryPrograms * (kFactoryPrograms - 1) + 1));

    for (const auto& setup : { PairRenderSetup { 44100, 512, false }, PairRenderSetup { 44100, 128, true }, PairRenderSetup { 48000, 512, true },
                               PairRenderSetup { 48000, 128, false } })
    {
        SCOPED_TRACE (describeSetup (setup));
        int measured = 0;
        const auto beyond = stepsBeyondTheirOwn (walk, setup, false, measured);
        EXPECT_EQ (measured, kFactoryPrograms * (kFactoryPrograms - 1));
        EXPECT_TRUE (beyond.empty()) << "pairs whose change steps beyond " << kAllowedOverOwnStep << " times their own held chords:\n" << beyond;
    }
}

TEST_F (ProgramChangeGlide, PairsChosenByALiveHostsInterfaceThreadStepNoMoreThanTheirOwnHeldChords)
{
    // Among them the pairs that stepped hardest when settings jumped, and model changes both ways (6 -> 7, 7 -> 1).
    const std::vector<int> walk { 0, 3, 4, 2, 4, 5, 6, 7, 1, 11 };
    const PairRenderSetup setup { 48000, 128, false };
    int measured = 0;
    const auto beyond = stepsBeyondTheirOwn (walk, setup, true, measured);
    EXPECT_EQ (measured, (int) walk.size() - 1);
    EXPECT_TRUE (beyond.empty()) << "pairs whose change steps beyond " << kAllowedOverOwnStep << " times their own held chords:\n" << beyond;
}
