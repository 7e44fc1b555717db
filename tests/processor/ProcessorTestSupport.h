#pragma once

// A processor in a scratch home folder, with a small playable instrument written where the processor looks
// for its data files, for the processor, real-time and host tests and the processor benchmark.

#include "PluginProcessor.h"
#include "PluginParameters.h"
#include "WLF_DataKeys.h"
#include "ScratchHome.h"
#include "WLF_Synth.h"
#include "ZanProgramManager.h"
#include "support/DataFileWriter.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace ProcessorTest
{
    /** Where a processor keeps its data files, below the home folder. */
    inline const std::string dataFileFolder = ScratchHome::dataFileFolder;

    /** The data file of piano type 0. */
    inline const std::string pianoType0File = "ZanCorvala2025_Type1.bin";

    /** Velocities below this play the soft sample (record 0), the others the loud one (record 1). */
    inline constexpr int loudVelocity = 64;

    /** The scratch home every processor test runs in. */
    using ScratchHome = ::ScratchHome;

    /** A looped sine sample at 441 Hz (100 frames a period at 44100 Hz), root key 69, for a velocity range. */
    inline TestData::SampleDescription makeSineSample (int velocityLow, int velocityHigh, float amplitude)
    {
        constexpr int period = 100, loopStart = 400, loopEnd = 4400;
        TestData::SampleDescription sample;
        sample.rootKey = 69;
        sample.velocityLow = velocityLow;
        sample.velocityHigh = velocityHigh;
        sample.loopStart = loopStart;
        sample.loopEnd = loopEnd;
        sample.loopLength = loopEnd - loopStart;

        // One frame past the loop end, so that interpolation at the end of the loop reads a real frame.
        for (int i = 0; i <= loopEnd; ++i)
            sample.leftFloat.push_back (amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * i / period));
        return sample;
    }

    /** One full-range zone that sustains while a key is held and releases in 0.2 s, with a soft attack
        sample (record 0) for velocities below loudVelocity and a loud one (record 1) above. No release or
        pedal samples, so every sounding voice is a key's attack voice. */
    inline TestData::DataFileDescription makeSineInstrument()
    {
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        zone.setFloat (TestData::ZoneOffset::AmpEnvR, 0.2f).setFloat (TestData::ZoneOffset::FiltEnvR, 0.2f);
        description.zones.push_back (zone);
        description.samples.push_back (makeSineSample (0, loudVelocity - 1, 0.2f));
        description.samples.push_back (makeSineSample (loudVelocity, 127, 0.4f));
        return description;
    }

    /** Index of the sample record a voice plays, -1 for none. */
    inline int sampleIndexOf (const WLF_Player& player, const WLF_Voice& voice)
    {
        if (voice.sample == nullptr || player.samples == nullptr || player.samples->empty())
            return -1;
        const auto* first = &player.samples->front();
        if (voice.sample < first || voice.sample > &player.samples->back())
            return -1;
        return (int) (voice.sample - first);
    }

    /** The voice playing note, or nullptr. */
    inline const WLF_Voice* voiceOfNote (const WLF_Player& player, int note)
    {
        for (const auto& voice : player.voices)
            if (voice->note == note)
                return voice.get();
        return nullptr;
    }

    /** Voices sounding now. */
    inline int soundingVoices (const WLF_Player& player)
    {
        int count = 0;
        for (const auto& voice : player.voices)
            count += voice->note >= 0 ? 1 : 0;
        return count;
    }

    /** Prepares a processor as a host switching it on does: rate and block size first, then prepareToPlay. */
    inline void prepare (juce::AudioProcessor& processor, double sampleRate, int blockSize)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** A parameter, by its table ID. */
    inline juce::AudioProcessorParameter& parameterById (juce::AudioProcessor& processor, const char* id)
    {
        return *processor.getParameters()[PluginProject::getParameterIndexFromID (id)];
    }

    /** Sets a parameter as a host does, by its table ID. */
    inline void setParameter (juce::AudioProcessor& processor, const char* id, float normalised)
    {
        parameterById (processor, id).setValueNotifyingHost (normalised);
    }

    /** The normalised value of a parameter, by its table ID. */
    inline float parameterValue (juce::AudioProcessor& processor, const char* id)
    {
        return parameterById (processor, id).getValue();
    }

    /** Renders blocks of silence input with no MIDI; returns the largest magnitude seen. */
    inline float renderSamples (juce::AudioProcessor& processor, int numSamples, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, n));
        }
        return peak;
    }

    /** Sets every parameter to its table default (the factory bank's first program differs from them). */
    inline void resetToTableDefaults (juce::AudioProcessor& processor)
    {
        for (int i = 0; i < PluginProject::numParameters; ++i)
        {
            const auto& row = PluginProject::Parameters[i];
            processor.getParameters()[i]->setValueNotifyingHost (PluginProject::toNormalised (row, row.Value));
        }
    }

    /** Waits until the piano type is current and its instrument is ready (false when that never came): a model
        change asked for on the thread that renders is carried out by the loader thread. */
    inline bool waitForPianoType (PluginProjectAudioProcessor& processor, int pianoType)
    {
        return TestSupport::waitUntil ([&] {
            return processor.currentPianoType.load() == pianoType && processor.synth->player->ready.load() == 1
                && ! processor.synth->loading.load();
        });
    }

    /** The answer a test host gives to the VST2 process-level question on the calling thread (0: says nothing). */
    inline thread_local int hostLevelOnThisThread = 0;

    /** Gives the processor a host that answers the process-level question with hostLevelOnThisThread. */
    inline void answerProcessLevelPerThread (PluginProjectAudioProcessor& processor)
    {
        constexpr juce::int32 getCurrentProcessLevel = 23;
        processor.handleVstHostCallbackAvailable ([] (juce::int32 opcode, juce::int32, juce::pointer_sized_int, void*, float) {
            return (juce::pointer_sized_int) (opcode == getCurrentProcessLevel ? hostLevelOnThisThread : 0);
        });
    }

    /** Samples that cover one whole fade cycle of switch changes (wait, fade-out, fade-in) with room. */
    inline int fadeCycleSamples (double sampleRate) { return (int) (0.2 * sampleRate); }

    /** Runs `startGuard` (something that starts the manager's recall guard) and then `recall`, again and again
        until a run has made its recall while the guard surely held, measured afterwards on the guard's own clock;
        false when no run did. A busy machine may part the two by more than the guard's time, and such a run proves
        nothing about the guard: the state a test checks afterwards is that of the last run. */
    template <typename StartGuard, typename Recall>
    bool withinRecallGuard (ZanProgramManager& manager, StartGuard startGuard, Recall recall)
    {
        constexpr int maximumRuns = 1000;
        for (int run = 0; run < maximumRuns; ++run)
        {
            startGuard();
            const auto guardStart = manager.lastRecallTime.load();
            recall();
            if (juce::Time::currentTimeMillis() - guardStart < ZanProgramManager::recallGuardMs)
                return true;
        }
        return false;
    }
}
