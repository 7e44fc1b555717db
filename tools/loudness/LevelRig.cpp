/*
 * Renders the plugin's output offline and measures it, so levels can be compared across piano
 * models and programs. LevelRig gives the processor a temporary home folder that links to the data
 * files, switches a few environment variables to point there, and restores them and deletes the
 * folder when destroyed. The passage functions build timed MIDI lists, and render cuts these into
 * blocks for processBlock. measure reports integrated loudness and true peak, and rmsDb the level
 * of one window. selectModel and recallProgram wait for the load and the muting fades, then
 * settle, so each measurement starts from silence.
 */
#include "LevelRig.h"

#include "CMutingSystem.h"
#include "CSynth.h"
#include "PluginParameters.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace Levels
{
    namespace
    {
        // MIDI controller number of the sustain pedal; a value of 127 presses it and 0 lifts it.
        constexpr int kSustain = 64;

        // Upper bound in seconds on how long settle renders while waiting for silence.
        constexpr double kLongestTail = 12.0;

        /** Beats at 100 per minute, as the demo piece is played. */
        constexpr double beat (double beats) { return beats * 0.6; }

        // Appends a key-down and a key-up on channel 1, the key-up length seconds later. The list
        // need not be sorted, because render scans every message for each block.
        void addNote (std::vector<TimedMessage>& m, double on, double length, int key, int velocity)
        {
            m.push_back ({ on, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) });
            m.push_back ({ on + length, juce::MidiMessage::noteOff (1, key) });
        }

        void addPedal (std::vector<TimedMessage>& m, double at, bool down)
        {
            m.push_back ({ at, juce::MidiMessage::controllerEvent (1, kSustain, down ? 127 : 0) });
        }

        // A negative index means the ID is unknown; setParameter ignores such IDs.
        int parameterIndex (const juce::String& id)
        {
            return PluginProject::getParameterIndexFromID (id);
        }
    }

    //==============================================================================
    Loudness measure (const juce::AudioBuffer<float>& audio)
    {
        // If libebur128 cannot be set up or rejects the frames, the default values of Loudness are
        // returned as they are.
        Loudness result;
        const int channels = audio.getNumChannels();
        auto* state = ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (rate),
                                    EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        if (state == nullptr)
            return result;

        // libebur128 takes interleaved frames, so with two channels sample i of channel c goes to
        // index 2 * i + c.
        std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples() * channels));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t> (i * channels + c)] = audio.getSample (c, i);

        if (ebur128_add_frames_float (state, interleaved.data(), static_cast<size_t> (audio.getNumSamples())) == EBUR128_SUCCESS)
        {
            double loudness = 0.0;
            if (ebur128_loudness_global (state, &loudness) == EBUR128_SUCCESS)
                result.integrated = loudness;

            double peak = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                double channelPeak = 0.0;
                if (ebur128_true_peak (state, static_cast<unsigned> (c), &channelPeak) == EBUR128_SUCCESS)
                    peak = std::max (peak, channelPeak);
            }

            // Each channel's true peak is linear; the largest is converted to dB, and silence
            // gives minus infinity.
            result.truePeak = peak > 0.0 ? 20.0 * std::log10 (peak) : -HUGE_VAL;
        }

        ebur128_destroy (&state);
        return result;
    }

    double rmsDb (const juce::AudioBuffer<float>& audio, double from, double length)
    {
        // Both ends are clamped to the buffer. A window that starts past the end gives count 0 and
        // minus infinity. Only channel 0 is measured.
        const int start = juce::jlimit (0, audio.getNumSamples(), static_cast<int> (from * rate));
        const int count = juce::jlimit (0, audio.getNumSamples() - start, static_cast<int> (length * rate));
        if (count == 0)
            return -HUGE_VAL;

        const double level = audio.getRMSLevel (0, start, count);
        return level > 0.0 ? 20.0 * std::log10 (level) : -HUGE_VAL;
    }

    std::vector<TimedMessage> referencePassage()
    {
        // Two bars of a ballad: a held bass note, a four-note chord and a short melody over it, at the touch a
        // player uses most.
        std::vector<TimedMessage> m;
        addPedal (m, 0.05, true);
        addNote (m, 0.0, beat (3.8), 38, 82);
        const std::array<int, 4> first { 53, 57, 60, 64 }, second { 53, 57, 59, 64 };
        // The chord is rolled 20 ms per note, at velocities 66, 69, 72 and 75 from the bottom up.
        for (int i = 0; i < 4; ++i)
            addNote (m, 0.02 * i, beat (1.4), first[static_cast<size_t> (i)], 66 + 3 * i);
        addNote (m, beat (0.5), beat (0.5), 69, 80);
        addNote (m, beat (1.0), beat (0.5), 72, 80);
        addNote (m, beat (1.5), beat (1.5), 76, 84);
        addNote (m, beat (2.5), beat (0.4), 57, 60);
        addNote (m, beat (2.5), beat (0.4), 64, 60);
        // The pedal lifts just before the second bar and goes down again 0.05 beats after its
        // notes start at beat 4.0. The first bar's ringing is cut off and the new chord is caught.
        addPedal (m, beat (3.9), false);
        addPedal (m, beat (4.05), true);
        addNote (m, beat (4.0), beat (2.5), 43, 82);
        for (int i = 0; i < 4; ++i)
            addNote (m, beat (4.0) + 0.02 * i, beat (1.4), second[static_cast<size_t> (i)], 66 + 3 * i);
        addNote (m, beat (4.0), beat (1.0), 74, 84);
        addNote (m, beat (5.0), beat (0.5), 71, 78);
        addNote (m, beat (5.5), beat (1.0), 67, 76);
        addPedal (m, beat (6.6), false);
        return m;
    }

    std::vector<TimedMessage> densePassage()
    {
        // The demo's last two bars and its closing top-register run, the piece's loudest playing:
        // chord, bass and melody at dynamics 112 and 120.
        struct Bar
        {
            int bass;
            int chord[4];
            int dynamic;
            std::vector<std::array<double, 3>> melody;  // offset, beats, key
        };

        // Bars start 4 beats apart. In the first bar (dynamic 112) the bass plays at 118, the
        // chord at 102 to 111, the chord repeated at beat 2.5 at 92, and the melody at 120. In the
        // second bar 120 + 8 is clamped to 127.
        const Bar bars[] = {
            { 40, { 55, 59, 62, 67 }, 112, { { 0.0, 0.5, 79 }, { 0.5, 0.5, 83 }, { 1.0, 0.5, 86 }, { 1.5, 0.5, 91 }, { 2.0, 1.0, 95 } } },
            { 33, { 55, 57, 61, 64 }, 120, { { 0.0, 3.5, 88 } } },
        };

        std::vector<TimedMessage> m;
        double start = 0.0;
        for (const auto& bar : bars)
        {
            addPedal (m, beat (start + 0.05), true);
            addNote (m, beat (start), beat (3.8), bar.bass, std::min (127, bar.dynamic + 6));
            for (int i = 0; i < 4; ++i)
                addNote (m, beat (start + 0.02 * i), beat (1.4), bar.chord[i], std::max (1, bar.dynamic - 10 + 3 * i));
            for (int key : bar.chord)
                addNote (m, beat (start + 2.5), beat (0.4), key, std::max (1, bar.dynamic - 20));
            for (const auto& [offset, beats, key] : bar.melody)
                addNote (m, beat (start + offset), beat (beats), static_cast<int> (key), std::min (127, bar.dynamic + 8));
            addPedal (m, beat (start + 3.9), false);
            start += 4.0;
        }

        return m;
    }

    //==============================================================================
    LevelRig::LevelRig (const std::string& dataFolder)
    {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy. If
        // it fails, home stays empty and the destructor deletes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvala-levels-XXXXXX").string();
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back (0);
        if (::mkdtemp (buffer.data()) != nullptr)
            home = buffer.data();

        const auto userFolder = std::filesystem::path (home) / ".config" / "Orvanta" / "Corvala";
        std::error_code ignored;
        std::filesystem::create_directories (userFolder, ignored);
        std::filesystem::create_directories (std::filesystem::path (home) / "tmp", ignored);
        // The link makes the data files appear under the temporary home without copying them.
        // Errors are ignored, as with the folders above.
        std::filesystem::create_directory_symlink (std::filesystem::absolute (dataFolder) / "ZanCorvalaDataFiles2025",
                                                   userFolder / "ZanCorvalaDataFiles2025", ignored);

        // Records each variable's old value, or that it was unset, so the destructor can restore
        // exactly the previous environment.
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "TMPDIR", "CORVALA_SERVER_URL" })
        {
            if (const char* value = std::getenv (name))
                saved.push_back ({ name, value });
            else
                unset.push_back (name);
        }

        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("TMPDIR", (home + "/tmp").c_str(), 1);
        ::setenv ("CORVALA_SERVER_URL", "", 1);
        ::unsetenv ("XDG_CONFIG_HOME");

        // The processor is created only after the environment has been switched, so it starts up
        // with the temporary home already in place.
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        settle();
    }

    LevelRig::~LevelRig()
    {
        // The processor is destroyed first, before the environment is restored and its home folder
        // is deleted.
        processor.reset();

        for (const auto& [name, value] : saved)
            ::setenv (name.c_str(), value.c_str(), 1);
        for (const auto& name : unset)
            ::unsetenv (name.c_str());

        std::error_code ignored;
        if (! home.empty())
            std::filesystem::remove_all (home, ignored);
    }

    void LevelRig::setParameter (const juce::String& id, float value)
    {
        const int index = parameterIndex (id);
        if (index < 0)
            return;

        const auto& row = PluginProject::Parameters[index];
        // Maps a value in the parameter's own units to the normalised 0..1 range. For example, Min
        // 0, Max 2 and value 1 give 0.5.
        processor->getParameters()[index]->setValueNotifyingHost ((value - row.Min) / (row.Max - row.Min));
    }

    void LevelRig::setDefaults()
    {
        for (const auto& row : PluginProject::Parameters)
            setParameter (row.ID, row.Value);
    }

    void LevelRig::dryEffects()
    {
        for (const auto* id : { "btn_TremoloToggle", "btn_PhaserToggle", "cmb_AmpType", "sld_AmpChorus",
                                "sld_DelayLevel", "sld_ReverbLevel" })
            setParameter (id, 0.0f);
    }

    bool LevelRig::waitForModel()
    {
        const int pianoType = parameterIndex ("cmb_PianoType");
        // Turns the normalised value back into a type number. For example, 0.5 with Max 2 gives
        // type 1.
        const int wanted = juce::roundToInt (processor->getParameters()[pianoType]->getValue() * PluginProject::Parameters[pianoType].Max);

        // The loader thread reads the data file. Nothing renders meanwhile, so the effects' oscillators (phaser,
        // chorus, tremolo) stand where they were and a measurement does not depend on how long a load took.
        for (int i = 0; i < 1000; ++i)
        {
            // Polls up to 1000 times at 10 ms, so about 10 s of wall time, for the wanted type
            // with no load in progress.
            if (processor->currentPianoType.load() == wanted && ! processor->synth->loading.load())
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // Switches (amplifier, phaser, tremolo) wait for 50 ms of calm, fade out, run at silence and fade back
        // in over 50 ms each: a measurement starts once the output is fully open again.
        for (int i = 0; i < 200; ++i)
        {
            // Renders up to 200 blocks of 50 ms, 10 s of audio, until no switch is pending and the
            // muting gain is back at 1.
            render ({}, 0.05);
            if (! processor->mutingSystem->hasPendingActions() && processor->mutingSystem->gain >= 1.0f)
                break;
        }
        // Returns false if the load timed out or reported an error.
        return processor->currentPianoType.load() == wanted && ! processor->synth->loading.load()
               && loadError().isEmpty();
    }

    bool LevelRig::selectModel (int type)
    {
        setParameter ("cmb_PianoType", static_cast<float> (type));
        const bool loaded = waitForModel();
        // Settles even when loading failed, so the next call still starts from silence.
        settle();
        return loaded;
    }

    bool LevelRig::recallProgram (int index)
    {
        processor->setCurrentProgram (index);
        const bool loaded = waitForModel();
        settle();
        return loaded;
    }

    juce::AudioBuffer<float> LevelRig::play (const std::vector<TimedMessage>& messages, double seconds, float quiet)
    {
        // quiet is the threshold settle uses before the next measurement may start.
        auto out = render (messages, seconds);
        settle (quiet);
        return out;
    }

    juce::AudioBuffer<float> LevelRig::note (int key, int velocity, double seconds)
    {
        return render ({ { 0.0, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) },
                         { seconds, juce::MidiMessage::noteOff (1, key) } },
                       seconds);
    }

    juce::String LevelRig::loadError() const
    {
        return processor->getLastLoadError();
    }

    juce::AudioBuffer<float> LevelRig::render (const std::vector<TimedMessage>& messages, double seconds)
    {
        // The length is truncated to whole frames. A length shorter than one frame yields one
        // silent frame, and the loop does not run.
        const int total = static_cast<int> (seconds * rate);
        juce::AudioBuffer<float> out (2, std::max (total, 1));
        out.clear();
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            juce::MidiBuffer midi;

            for (const auto& m : messages)
            {
                // A message falls into the block whose frame range holds its time, offset within
                // the block. Messages at or past total frames are never sent.
                const int at = static_cast<int> (m.seconds * rate);
                if (at >= start && at < start + n)
                    midi.addEvent (m.message, at - start);
            }

            // The last block can be shorter than blockSize; resizing without reallocating reuses
            // the buffer's memory.
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            processor->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, buffer, c, 0, n);
        }

        return out;
    }

    void LevelRig::settle (float quiet)
    {
        // Lifts the pedal, then waits for the tails (body, reverb, delay) to die away.
        render ({ { 0.0, juce::MidiMessage::controllerEvent (1, kSustain, 0) } }, 0.02);

        int quietBlocks = 0;
        // Stops after 8 consecutive blocks below quiet, and a louder block resets the count. It
        // gives up after kLongestTail seconds even if the output is not quiet.
        for (double t = 0.0; t < kLongestTail && quietBlocks < 8; t += blockSize / rate)
        {
            const auto block = render ({}, blockSize / rate);
            // Magnitude is the largest absolute sample over both channels of the block.
            quietBlocks = block.getMagnitude (0, block.getNumSamples()) < quiet ? quietBlocks + 1 : 0;
        }
    }
}
