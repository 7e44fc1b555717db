// Many hosts render on the same thread they make their control calls from, and say nothing of it (or call it
// their interface or offline thread). Such a host plays the next note as soon as a call returns: each call that
// chooses a model returns with it in place, and the note sounds at once, on that model, and lasts.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace ProcessorTest;

namespace
{
constexpr double renderingHostRate = 48000.0;
constexpr int renderingHostBlock = 256;

// The data files of piano types 0, 1 and 2.
const char* const pianoModelFiles[] = { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" };

// Program 9 of the factory bank plays piano type 2.
constexpr int programPlayingTypeTwo = 9;

juce::MidiBuffer heldChordOn()
{
    juce::MidiBuffer midi;
    for (int key : { 60, 64, 67 })
    {
        const juce::uint8 bytes[] = { 0x90, (juce::uint8) key, 100 };
        midi.addEvent (bytes, 3, 0);
    }
    return midi;
}

/** What the host hears after its call: the chord's first block and a block 40 blocks (about 0.2 s) later, the
    model then loaded and the voices sounding then. */
struct Heard
{
    float firstBlockPeak = 0.0f;
    float laterPeak = 0.0f;
    std::string modelFile;
    int pianoType = -1;
    int voicesLater = 0;
};

Heard playChordAtOnce (PluginProjectAudioProcessor& processor)
{
    Heard heard;
    juce::AudioBuffer<float> buffer (2, renderingHostBlock);
    auto midi = heldChordOn();
    processor.processBlock (buffer, midi);
    heard.firstBlockPeak = buffer.getMagnitude (0, renderingHostBlock);
    heard.modelFile = processor.synth->player->dataFilePath;
    heard.pianoType = processor.currentPianoType.load();

    juce::MidiBuffer none;
    for (int b = 0; b < 40; ++b)
        processor.processBlock (buffer, none);
    heard.laterPeak = buffer.getMagnitude (0, renderingHostBlock);
    heard.voicesLater = soundingVoices (*processor.synth->player);
    return heard;
}
} // namespace

TEST (ControlCallsOnARenderingThread, TheNextNoteSoundsAtOnceOnTheChosenModelAndLasts)
{
    enum class Act { switchesOffAndOn, restoresState, choosesProgram, setsPianoType, opensAnotherInstance };
    struct Case
    {
        Act act;
        const char* name;
        int model;   // the piano type the call chooses
    };
    const Case acts[] = {
        { Act::switchesOffAndOn, "switches off and on, piano type 1 stored", 1 },
        { Act::restoresState, "restores a state saved with piano type 2", 2 },
        { Act::choosesProgram, "chooses a program that plays piano type 2", 2 },
        { Act::setsPianoType, "sets the piano type to 1", 1 },
        { Act::opensAnotherInstance, "opens another instance", 0 },
    };
    struct Level
    {
        int level;
        const char* name;
    };
    const Level levels[] = { { 0, "the host saying nothing" }, { 1, "the host's interface thread" }, { 4, "an offline render" } };

    ScratchHome home;
    for (auto* file : pianoModelFiles)
        ASSERT_EQ (home.writeInstrument (makeSineInstrument(), file), "");

    for (const auto& level : levels)
        for (const auto& c : acts)
        {
            SCOPED_TRACE (std::string (level.name) + ", after rendering, " + c.name);

            // Made and destroyed on the message thread, as the framework's plug-in client does; the host's thread
            // switches it on, plays and makes its call.
            auto processor = std::make_unique<PluginProjectAudioProcessor>();
            std::unique_ptr<PluginProjectAudioProcessor> another;
            answerProcessLevelPerThread (*processor);
            auto* pianoType = &parameterById (*processor, "cmb_PianoType");

            // The state to restore, saved with piano type 2 without loading it.
            pianoType->setValue (1.0f);
            juce::MemoryBlock stateWithTypeTwo;
            processor->getStateInformation (stateWithTypeTwo);
            pianoType->setValue (0.0f);

            Heard heard;
            std::thread host ([&] {
                hostLevelOnThisThread = level.level;
                prepare (*processor, renderingHostRate, renderingHostBlock);

                // The host plays a while on this thread first, a chord sounding when the call comes.
                playChordAtOnce (*processor);

                switch (c.act)
                {
                    case Act::switchesOffAndOn: // effMainsChanged 0, then 1, with piano type 1 stored meanwhile
                        processor->releaseResources();
                        pianoType->setValue (0.5f);
                        processor->prepareToPlay (renderingHostRate, renderingHostBlock);
                        break;
                    case Act::restoresState:
                        processor->setStateInformation (stateWithTypeTwo.getData(), (int) stateWithTypeTwo.getSize());
                        break;
                    case Act::choosesProgram:
                        processor->setCurrentProgram (programPlayingTypeTwo);
                        break;
                    case Act::setsPianoType: // as the VST2 wrapper sets a host's value
                        pianoType->setValueNotifyingHost (0.5f);
                        break;
                    case Act::opensAnotherInstance:
                        // The framework's plug-in client makes the host's thread its message thread while it
                        // creates an instance.
                        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                        another = std::make_unique<PluginProjectAudioProcessor>();
                        answerProcessLevelPerThread (*another);
                        prepare (*another, renderingHostRate, renderingHostBlock);
                        break;
                }

                heard = playChordAtOnce (another != nullptr ? *another : *processor);
            });
            host.join();
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

            EXPECT_EQ (heard.pianoType, c.model);
            EXPECT_NE (heard.modelFile.find (pianoModelFiles[c.model]), std::string::npos)
                << "the chord played on " << heard.modelFile;
            EXPECT_GT (heard.firstBlockPeak, 0.01f) << "the chord was not heard in its first block";
            EXPECT_GT (heard.laterPeak, 0.05f) << "the chord did not last";
            EXPECT_GE (heard.voicesLater, 3) << "the chord's voices were cut";
        }
}
