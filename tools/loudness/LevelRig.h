#pragma once

#include "PluginProcessor.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Plays the shipped piano models, cabinets and factory programs through the processor, as a host would, and
// measures what comes out: the loudness tool and the level checks share it, so both hear the same passages.
namespace Levels
{
    /** Sample rate and block size every measurement renders at. */
    inline constexpr double rate = 44100.0;
    inline constexpr int blockSize = 512;

    /** One MIDI message at a time from the start of a render. */
    struct TimedMessage
    {
        double seconds;
        juce::MidiMessage message;
    };

    /** Integrated loudness (LUFS) and true peak (dBTP) of a stereo render. */
    struct Loudness
    {
        double integrated = -HUGE_VAL;
        double truePeak = -HUGE_VAL;
    };

    /** Measures a render with the kept loudness library (integrated loudness and true peak, both channels). */
    Loudness measure (const juce::AudioBuffer<float>& audio);

    /** RMS level in dBFS of channel 0 over [from, from + length) seconds. */
    double rmsDb (const juce::AudioBuffer<float>& audio, double from, double length);

    /** The reference passage: pedalled chords over a bass note with a melody, played at a middle touch. */
    std::vector<TimedMessage> referencePassage();

    /** Seconds to render the reference passage for, its last notes' decay included. */
    inline constexpr double referenceSeconds = 5.0;

    /** The demo piece's closing bars, its densest and hardest playing. */
    std::vector<TimedMessage> densePassage();

    /** Seconds to render the dense passage for. */
    inline constexpr double denseSeconds = 9.0;

    /**
        A processor in a scratch home folder (HOME, XDG_CONFIG_HOME and TMPDIR point there while it lives) whose
        user data folder links the generated piano models, so it plays what a finished download leaves behind
        and never touches the real user folder.
    */
    class LevelRig
    {
    public:
        /** dataFolder holds the data-file folder "ZanCorvalaDataFiles2025" (the build's data folder). */
        explicit LevelRig (const std::string& dataFolder);
        ~LevelRig();

        LevelRig (const LevelRig&) = delete;
        LevelRig& operator= (const LevelRig&) = delete;

        /** Sets a parameter by its identifier to a value in its own units, as the host would. */
        void setParameter (const juce::String& id, float value);

        /** Resets every parameter to the table's default. */
        void setDefaults();

        /** Switches the effects off that colour or prolong a note (tremolo, phaser, amplifier, chorus, delay,
            reverb), leaving the engine, equaliser, limiter and volume at their settings. */
        void dryEffects();

        /** Chooses a piano model and waits until it is loaded; false when it did not load. */
        bool selectModel (int type);

        /** Recalls a factory program and waits until its model is loaded and its switches have been applied;
            false when it did not load. */
        bool recallProgram (int index);

        /** Renders the messages for `seconds`, then renders silence until the output's peak stays below `quiet`
            (about -90 dBFS unless given), so the next render starts from silence. */
        juce::AudioBuffer<float> play (const std::vector<TimedMessage>& messages, double seconds,
                                       float quiet = defaultQuiet);

        /** One note held for `seconds` and rendered for as long. It then rings on: call settle() before the
            next render that must start from silence. */
        juce::AudioBuffer<float> note (int key, int velocity, double seconds);

        /** Lifts the pedal and renders silence until the output's peak stays below `quiet`. */
        void settle (float quiet = defaultQuiet);

        /** Peak below which a render counts as died away. */
        static constexpr float defaultQuiet = 3.0e-5f;

        /** The last load error of the processor (empty when none). */
        juce::String loadError() const;

        std::unique_ptr<PluginProjectAudioProcessor> processor;

    private:
        juce::AudioBuffer<float> render (const std::vector<TimedMessage>& messages, double seconds);
        bool waitForModel();

        std::string home;
        std::vector<std::pair<std::string, std::string>> saved;
        std::vector<std::string> unset;
    };
}
