// The three generated piano models played through the processor, as a host plays them: pitch of every key,
// level and brightness against velocity, no clicks, and the key-up and pedal noises.

#include "CSynth.h"
#include "PluginProcessor.h"
#include "WLF_Player.h"
#include "instruments/PianoModel.h"
#include "support/MessageLoop.h"
#include "support/StringPitch.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef CORVALA_DATA_DIR
 #error "CORVALA_DATA_DIR must name the folder the build writes the piano models into"
#endif

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// Parameter indices of the table rows the checks set.
constexpr int kPianoType = 1, kBodyFilter = 7, kReleaseLevel = 8, kTremoloToggle = 15, kPhaserToggle = 19;
constexpr int kAmpType = 24, kAmpChorus = 26, kDelayLevel = 27, kReverbLevel = 31;

// A step this many times the RMS step around it is a click: the models' own strikes and noises stay below 6.
constexpr double kClickRatio = 9.0;

struct TimedMessage
{
    double seconds;
    juce::MidiMessage message;
};

/** A processor whose user data folder, in a scratch home, holds the generated data files. */
class PianoRig
{
public:
    PianoRig()
    {
        home = std::filesystem::temp_directory_path() / ("corvala-models-" + std::to_string (::getpid()));
        const auto userFolder = home / ".config" / "Orvanta" / "Corvala";
        std::filesystem::create_directories (userFolder);
        std::error_code ignored;
        std::filesystem::create_directory_symlink (std::filesystem::path (CORVALA_DATA_DIR) / "ZanCorvalaDataFiles2025",
                                                   userFolder / "ZanCorvalaDataFiles2025", ignored);

        if (const char* old = std::getenv ("HOME"))
            savedHome = old;

        ::setenv ("HOME", home.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->prepareToPlay (rate, kBlock);

        // Only the engine: no effect colours the measurements, and the output high-pass sits at its lowest.
        for (auto [index, value] : { std::pair { kTremoloToggle, 0.0f }, { kPhaserToggle, 0.0f }, { kAmpType, 0.0f },
                                     { kAmpChorus, 0.0f }, { kDelayLevel, 0.0f }, { kReverbLevel, 0.0f }, { kBodyFilter, 0.0f } })
            setParameter (index, value);

        render ({}, 0.3);  // lets queued switch changes pass their silent moment
    }

    ~PianoRig()
    {
        processor.reset();

        if (! savedHome.empty())
            ::setenv ("HOME", savedHome.c_str(), 1);

        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    /** Rebuilds the processor for another sample rate, as a host does; the model and the settings stay. */
    void prepare (double sampleRate)
    {
        rate = sampleRate;
        processor->setRateAndBufferSizeDetails (rate, kBlock);
        processor->prepareToPlay (rate, kBlock);
        // This thread renders, so a rebuild leaves the model's load to the loader thread.
        TestSupport::waitUntil ([this] { return ! processor->isPianoLoadPending(); });
        render ({}, 0.3);
    }

    void setParameter (int index, float value)
    {
        processor->getParameters()[index]->setValueNotifyingHost (value);
    }

    /** Chooses a piano model and waits for its data file to be loaded (false when it never was): this thread
        renders, so the processor hands the load to its loader thread. */
    bool selectModel (int type)
    {
        setParameter (kPianoType, static_cast<float> (type) / 2.0f);
        const bool loaded = TestSupport::waitUntil ([&] {
            return processor->currentPianoType.load() == type && processor->synth->player->ready.load() == 1
                && ! processor->synth->loading.load();
        });

        render ({}, 0.05);
        return loaded;
    }

    /** Renders `seconds` with the messages at their times; returns the left channel. */
    std::vector<float> render (const std::vector<TimedMessage>& messages, double seconds)
    {
        const int total = static_cast<int> (seconds * rate);
        std::vector<float> out;
        out.reserve (static_cast<size_t> (total));
        juce::AudioBuffer<float> buffer (2, kBlock);

        for (int start = 0; start < total; start += kBlock)
        {
            const int n = std::min (kBlock, total - start);
            juce::MidiBuffer midi;

            for (const auto& m : messages)
            {
                const int at = static_cast<int> (m.seconds * rate);
                if (at >= start && at < start + n)
                    midi.addEvent (m.message, at - start);
            }

            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return out;
    }

    /** Renders silence until what the last notes left behind has died away (below about -90 dBFS). */
    void settle()
    {
        for (int i = 0; i < 100; ++i)
        {
            const auto x = render ({}, 0.1);
            if (std::all_of (x.begin(), x.end(), [] (float v) { return std::fabs (v) < 3.0e-5f; }))
                break;
        }
    }

    /** One note held for `hold` seconds, rendered for `seconds`. */
    std::vector<float> note (int key, int velocity, double hold, double seconds)
    {
        return render ({ { 0.0, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) },
                         { hold, juce::MidiMessage::noteOff (1, key) } },
                       seconds);
    }

    /** True when a voice of the given trigger kind is sounding. */
    bool voiceSounding (int trigger) const
    {
        for (const auto& voice : processor->synth->player->voices)
            if (voice->note >= 0 && voice->triggerType == trigger)
                return true;

        return false;
    }

    std::unique_ptr<PluginProjectAudioProcessor> processor;
    double rate = kRate;   ///< the rate the processor was last prepared for

private:
    std::filesystem::path home;
    std::string savedHome;
};

//==============================================================================
// Measurements.

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    double sum = 0.0;

    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (x[i]) * x[i];

    return to > from ? std::sqrt (sum / static_cast<double> (to - from)) : 0.0;
}

/** Magnitude of the Hann-windowed spectrum of x[from, from + length) at frequency f. */
double magnitudeAt (const std::vector<float>& x, size_t from, size_t length, double f)
{
    const double w = 2.0 * kPi * f / kRate;
    double re = 0.0, im = 0.0;

    for (size_t i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * kPi * static_cast<double> (i) / static_cast<double> (length));
        const double v = window * x[from + i];
        re += v * std::cos (w * static_cast<double> (i));
        im -= v * std::sin (w * static_cast<double> (i));
    }

    return std::hypot (re, im);
}

/** The strongest frequency within +-50 cents of `expected`: a coarse scan, then golden-section refinement. */
double fundamentalNear (const std::vector<float>& x, size_t from, size_t length, double expected)
{
    double best = expected, bestMagnitude = -1.0;
    constexpr int steps = 40;

    for (int i = 0; i <= steps; ++i)
    {
        const double f = expected * std::pow (2.0, (-50.0 + 100.0 * i / steps) / 1200.0);
        const double m = magnitudeAt (x, from, length, f);

        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = f;
        }
    }

    double lo = best * std::pow (2.0, -2.5 / 1200.0), hi = best * std::pow (2.0, 2.5 / 1200.0);
    const double g = (std::sqrt (5.0) - 1.0) / 2.0;

    for (int i = 0; i < 30; ++i)
    {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);

        if (magnitudeAt (x, from, length, a) > magnitudeAt (x, from, length, b))
            hi = b;
        else
            lo = a;
    }

    return 0.5 * (lo + hi);
}

double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

/** Power-weighted mean frequency (20 Hz .. 16 kHz) of the Hann-windowed x[from, from + 2^bits). */
double spectralCentroid (const std::vector<float>& x, size_t from, int bits)
{
    const size_t n = size_t { 1 } << bits;
    std::vector<std::complex<double>> a (n);

    for (size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * kPi * static_cast<double> (i) / static_cast<double> (n));
        a[i] = from + i < x.size() ? window * x[from + i] : 0.0;
    }

    // In-place radix-2 transform.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * kPi / static_cast<double> (len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }

    double weighted = 0.0, total = 0.0;

    for (size_t k = 1; k < n / 2; ++k)
    {
        const double f = static_cast<double> (k) * kRate / static_cast<double> (n);
        if (f < 20.0 || f > 16000.0)
            continue;

        const double power = std::norm (a[k]);
        weighted += power * f;
        total += power;
    }

    return total > 0.0 ? weighted / total : 0.0;
}

/** The largest sample-to-sample step, as a multiple of the RMS step within 10 ms either side of it. Steps
    in near silence are left out. A smooth tone gives about 1.4, noise about 4; a click gives far more. */
double worstJumpRatio (const std::vector<float>& x)
{
    constexpr size_t half = 441;
    std::vector<double> step (x.size(), 0.0), prefix (x.size() + 1, 0.0);

    for (size_t i = 1; i < x.size(); ++i)
        step[i] = std::fabs (static_cast<double> (x[i]) - x[i - 1]);

    for (size_t i = 0; i < x.size(); ++i)
        prefix[i + 1] = prefix[i] + step[i] * step[i];

    double worst = 0.0;

    for (size_t i = 1; i < x.size(); ++i)
    {
        if (step[i] < 1.0e-4)
            continue;

        const size_t a = i > half ? i - half : 0, b = std::min (x.size(), i + half);
        const double local = std::sqrt ((prefix[b] - prefix[a]) / static_cast<double> (b - a));
        worst = std::max (worst, step[i] / local);
    }

    return worst;
}

double keyFrequency (int key)
{
    return 440.0 * std::pow (2.0, (key - 69) / 12.0);
}

class PianoModelSound : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { rig = new PianoRig(); }
    static void TearDownTestSuite() { delete rig; rig = nullptr; }

    void SetUp() override
    {
        ASSERT_TRUE (rig->selectModel (GetParam())) << "the model's data file never finished loading";
        ASSERT_EQ (rig->processor->currentPianoType.load(), GetParam());
        ASSERT_TRUE (rig->processor->getLastLoadError().isEmpty()) << rig->processor->getLastLoadError();
    }

    static PianoRig* rig;
};

PianoRig* PianoModelSound::rig = nullptr;

//==============================================================================
TEST_P (PianoModelSound, EveryKeySoundsAtItsEqualTemperedPitch)
{
    for (int key = PianoModel::lowestKey; key <= PianoModel::highestKey; ++key)
    {
        const double expected = keyFrequency (key);
        const auto x = rig->note (key, 80, 1.3, 1.4);

        // A steady stretch after the strike has died away, at least 25 periods long.
        const auto from = static_cast<size_t> (0.25 * kRate);
        const auto length = static_cast<size_t> (std::max (0.5, 25.0 / expected) * kRate);
        ASSERT_GT (rms (x, from, from + length), 1.0e-4) << "key " << key << " is silent";

        const double measured = fundamentalNear (x, from, length, expected);
        EXPECT_LT (std::fabs (cents (measured, expected)), 5.0)
            << "key " << key << ": " << measured << " Hz against " << expected << " Hz";
    }
}

TEST_P (PianoModelSound, FollowsTheMasterTuningAtEveryRate)
{
    struct Tuning { const char* option; double a4; };
    const Tuning tunings[] = { { "1", 430.0 }, { "11", 440.0 }, { "13", 442.0 }, { "21", 450.0 } };

    // The suite's other checks play at 44.1 kHz and A4 = 440 Hz, whatever happens here.
    struct Restore
    {
        ~Restore()
        {
            rig->processor->SetGlobalOption ("GlobalTuning", "11");
            rig->prepare (kRate);
        }
    } restore;

    std::ostringstream wrong;

    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        rig->prepare (rate);
        ASSERT_EQ (rig->processor->currentPianoType.load(), GetParam()) << rate;

        for (const auto& tuning : tunings)
        {
            rig->processor->SetGlobalOption ("GlobalTuning", tuning.option);

            for (int key : { 33, 57, 69, 81, 88, 92, 96 })
            {
                // The body alone: from half a second on, the strike (whose octaves the engine stretches) is over.
                const double expected = tuning.a4 * std::pow (2.0, (key - 69) / 12.0);
                const int from = static_cast<int> (0.5 * rate);
                const double seconds = StringPitch::samplesNeeded (expected, rate, from) / rate;
                rig->settle();
                const auto x = rig->note (key, 80, seconds, seconds);
                const double measured = StringPitch::measure (x, static_cast<size_t> (from), expected, rate);
                const double offCents = StringPitch::cents (measured, expected);

                if (! (std::fabs (offCents) < 1.0))
                    wrong << "\n  " << rate << " Hz, A4 = " << tuning.a4 << " Hz, key " << key << ": " << measured
                          << " Hz against " << expected << " Hz (" << offCents << " cents)";
            }
        }
    }

    EXPECT_TRUE (wrong.str().empty()) << "keys off their equal-tempered pitch:" << wrong.str();
}

TEST_P (PianoModelSound, LevelAndBrightnessRiseWithVelocityAcrossTheLayers)
{
    // One velocity inside each strike layer, and the softest there is.
    const int velocities[] = { 1, 20, 57, 90, 120 };

    for (int key : { PianoModel::lowestKey, 40, 60, 75, 90, PianoModel::highestKey })
    {
        double lastLevel = 0.0, lastCentroid = 0.0;

        for (int velocity : velocities)
        {
            // The softest touch lies 30 dB and more below the hardest, where the ring of the note before would
            // still be heard: each note starts from silence.
            rig->settle();
            const auto x = rig->note (key, velocity, 0.4, 0.5);
            const auto window = static_cast<size_t> (0.3 * kRate);
            const double level = rms (x, 0, window);
            const double centroid = spectralCentroid (x, 0, 14);

            EXPECT_GT (level, 1.0e-4) << "key " << key << " velocity " << velocity << " is nearly silent";
            EXPECT_GT (level, lastLevel * 1.05) << "key " << key << " velocity " << velocity;
            EXPECT_GT (centroid, lastCentroid) << "key " << key << " velocity " << velocity << ": " << centroid
                                               << " Hz against " << lastCentroid << " Hz";
            lastLevel = level;
            lastCentroid = centroid;
        }
    }
}

TEST_P (PianoModelSound, NoClicksAtLayerChangesReleasesAndPedal)
{
    for (int key : { PianoModel::lowestKey, 33, 52, 69, 86, 100, PianoModel::highestKey })
    {
        // The same key through every layer, legato and detached, then with the pedal down and up.
        std::vector<TimedMessage> m;
        double t = 0.0;

        for (int velocity : { 30, 60, 85, 110, 127, 100, 70, 38, 5 })
        {
            m.push_back ({ t, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) });
            m.push_back ({ t + 0.22, juce::MidiMessage::noteOff (1, key) });
            t += 0.25;
        }

        m.push_back ({ t, juce::MidiMessage::controllerEvent (1, 64, 127) });
        m.push_back ({ t + 0.1, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (90)) });
        m.push_back ({ t + 0.3, juce::MidiMessage::noteOff (1, key) });
        m.push_back ({ t + 0.8, juce::MidiMessage::controllerEvent (1, 64, 0) });

        const auto x = rig->render (m, t + 1.4);
        EXPECT_LT (worstJumpRatio (x), kClickRatio) << "key " << key;
    }
}

TEST_P (PianoModelSound, BodyComesFromTheStringStageInTheDarkModelAndFromASineElsewhere)
{
    // Every key sounds two voices: the strike and the body. The dark model's body is a string excited by
    // the strike, whose own sound is not heard; the others play a sine oscillator.
    const bool stringBody = GetParam() == 2;

    for (int key : { PianoModel::lowestKey, 60, PianoModel::highestKey })
    {
        rig->render ({ { 0.0, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (90)) } }, 0.05);
        int strikes = 0, bodies = 0;

        for (const auto& voice : rig->processor->synth->player->voices)
        {
            if (voice->note != key || voice->triggerType != 0)
                continue;

            if (voice->zone->outputBus == 1)
            {
                ++bodies;
                EXPECT_EQ (voice->zone->stringsOn >= 1, stringBody) << "key " << key;
                EXPECT_EQ (voice->zone->zoneKind > 0, ! stringBody) << "key " << key;

                if (stringBody)
                {
                    EXPECT_EQ (voice->zone->directLevel, 0.0f);
                    EXPECT_EQ (voice->zone->exciterOutLevel, 0.0f);
                }
            }
            else
            {
                ++strikes;
                EXPECT_EQ (voice->zone->stringsOn, 0) << "key " << key;
            }
        }

        EXPECT_EQ (strikes, 1) << "key " << key;
        EXPECT_EQ (bodies, 1) << "key " << key;
        rig->render ({ { 0.0, juce::MidiMessage::noteOff (1, key) } }, 1.5);
    }
}

TEST_P (PianoModelSound, NoteOffPlaysAKeyUpSound)
{
    const double noteOff = 0.6;
    const auto start = static_cast<size_t> (noteOff * kRate), end = static_cast<size_t> ((noteOff + 0.15) * kRate);

    rig->setParameter (kReleaseLevel, 0.0f);
    rig->render ({}, 0.6);
    const auto quiet = rig->note (60, 60, noteOff, noteOff + 0.3);
    rig->setParameter (kReleaseLevel, 1.0f);
    rig->render ({ { 0.0, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)) } }, noteOff);
    rig->render ({ { 0.0, juce::MidiMessage::noteOff (1, 60) } }, 0.01);
    EXPECT_TRUE (rig->voiceSounding (1)) << "no key-up voice after the note-off";
    rig->render ({}, 0.6);
    const auto loud = rig->note (60, 60, noteOff, noteOff + 0.3);
    rig->setParameter (kReleaseLevel, 0.5f);

    // The key-up level changes nothing before the note-off and a lot right after it. The render path takes
    // MIDI at block starts, so the note-off may land up to one block early.
    std::vector<float> difference (loud.size());
    for (size_t i = 0; i < loud.size(); ++i)
        difference[i] = loud[i] - quiet[i];

    EXPECT_LT (rms (difference, static_cast<size_t> (0.1 * kRate), start - 2 * kBlock), 1.0e-5);
    EXPECT_GT (rms (difference, start - kBlock, end), 0.1 * rms (loud, start - kBlock, end));
}

TEST_P (PianoModelSound, PedalDownAndUpPlayTheirNoises)
{
    rig->render ({}, 1.0);
    const auto silence = rig->render ({}, 0.1);
    ASSERT_LT (rms (silence, 0, silence.size()), 1.0e-4);

    const auto down = rig->render ({ { 0.0, juce::MidiMessage::controllerEvent (1, 64, 127) } }, 0.01);
    EXPECT_TRUE (rig->voiceSounding (2));
    const auto downTail = rig->render ({}, 0.2);
    EXPECT_GT (rms (downTail, 0, downTail.size()), 1.0e-3);

    rig->render ({}, 0.5);
    const auto up = rig->render ({ { 0.0, juce::MidiMessage::controllerEvent (1, 64, 0) } }, 0.01);
    EXPECT_TRUE (rig->voiceSounding (3));
    const auto upTail = rig->render ({}, 0.2);
    EXPECT_GT (rms (upTail, 0, upTail.size()), 1.0e-3);
    rig->render ({}, 0.5);
}

std::string modelName (const ::testing::TestParamInfo<int>& info)
{
    const char* const names[] = { "Mellow", "Bright", "Dark" };
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P (Models, PianoModelSound, ::testing::Values (0, 1, 2), modelName);

//==============================================================================
// The click measure must tell a click from the signal's own steps.
TEST (PianoModelClickMeasure, FlagsAStepInASmoothToneButNotTheToneOrNoise)
{
    std::vector<float> tone (22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * static_cast<float> (std::sin (2.0 * kPi * 220.0 * static_cast<double> (i) / kRate));

    EXPECT_LT (worstJumpRatio (tone), 2.0);

    auto clicked = tone;
    for (size_t i = 11025; i < clicked.size(); ++i)
        clicked[i] += 0.1f;

    EXPECT_GT (worstJumpRatio (clicked), kClickRatio);

    std::vector<float> noise (22050);
    TestRandom random;
    for (auto& v : noise)
        v = 0.2f * random.bipolar();

    EXPECT_LT (worstJumpRatio (noise), kClickRatio);
}
} // namespace
