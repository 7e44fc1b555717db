// Everything a host may do on its audio threads, counted: a dense pedalled passage with every mapped controller
// flicked, pitch bend, all notes off and program changes in it, and every parameter set between blocks, rendered
// on two threads in turn, with parameters set from a third before the first block. No allocation, no free and no
// lock may happen on those threads, apart from the one lock the framework takes itself in every parameter
// notification (the parameter's listener lock, the lock a plug-in wrapper's setParameter goes through), and the
// rendering threads never sleep, yield or wait.

#include "processor/ProcessorTestSupport.h"
#include "realtime/AllocationCounter.h"
#include "ZanProgramManager.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

using namespace ProcessorTest;

namespace
{
constexpr double rate = 44100.0;
constexpr int hostBlockSize = 128;
constexpr int passageBlocks = 400;
constexpr int programChangeBlock = 200;
constexpr int backToFirstProgramBlock = 300;

bool isSwitch (const PluginProject::ParamStruct& row)
{
    return row.ID.startsWith ("btn") || row.ID.startsWith ("cmb");
}

/** The passage, with every parameter's controller moved in every block (switches flicked every 4 blocks, about
    12 ms, far inside the muting system's 50 ms wait), pitch bend, all notes off, and two program changes in the
    middle of their blocks. */
std::vector<juce::MidiBuffer> makeBusyPassage (int savedProgram)
{
    std::vector<juce::MidiBuffer> blocks ((size_t) passageBlocks);
    int note = 21;
    for (int b = 0; b < passageBlocks; ++b)
    {
        auto& midi = blocks[(size_t) b];
        const auto add = [&midi] (int s, int d1, int d2, int position) {
            const juce::uint8 bytes[] = { (juce::uint8) s, (juce::uint8) d1, (juce::uint8) d2 };
            midi.addEvent (bytes, (s & 0xf0) == 0xc0 ? 2 : 3, std::min (position, hostBlockSize - 1));
        };

        if (b % 64 == 0)
            add (0xb0, 64, 127, 0);
        if (b % 64 == 48)
            add (0xb0, 64, 0, hostBlockSize / 2);
        for (int k = 0; k < 4; ++k)
        {
            add (0x90, note, 20 + (note * 7 + k * 13) % 107, k * 3);
            if (b >= 2)
                add (0x80, note > 26 ? note - 6 : note + 80, 40, hostBlockSize / 2 + k);
            note = note >= 108 ? 21 : note + 1;
        }

        for (const auto& row : PluginProject::Parameters)
            if (row.MidiCC >= 0 && row.MidiCC != 64)
                add (0xb0, row.MidiCC, isSwitch (row) ? ((b / 4) % 2) * 127 : (b * 37 + row.MidiCC) % 128, 5);

        add (0xe0, (b * 13) % 128, (b * 5) % 128, 9);
        if (b % 50 == 49)
            add (0xb0, 123, 0, 11);
        if (b == programChangeBlock)
            add (0xc0, savedProgram, 0, 37);
        if (b == backToFirstProgramBlock)
            add (0xc0, 0, 0, 70);
    }
    return blocks;
}

struct Counts
{
    long heap = 0, locks = 0, frameworkLocks = 0, waits = 0;
};

Counts takeCounts()
{
    return { AllocationCounter::total(), AllocationCounter::locks(), AllocationCounter::allowedLocks(), AllocationCounter::waits() };
}

/** How the host marks its audio threads: by its answer to the process-level question, or by running them at
    real-time priority while saying nothing. */
enum class AudioThreadKind { hostSaysAudioThread, realtimePriority };

/** Moves the calling thread to real-time priority; false when this user may not. */
bool runAtRealtimePriority()
{
    sched_param priority {};
    priority.sched_priority = sched_get_priority_min (SCHED_FIFO);
    return sched_setscheduler (0, SCHED_FIFO, &priority) == 0;
}

class HostAudioThread : public ::testing::TestWithParam<AudioThreadKind>
{
};

INSTANTIATE_TEST_SUITE_P (Kinds, HostAudioThread,
                          ::testing::Values (AudioThreadKind::hostSaysAudioThread, AudioThreadKind::realtimePriority),
                          [] (const ::testing::TestParamInfo<AudioThreadKind>& kindInfo) {
                              return kindInfo.param == AudioThreadKind::hostSaysAudioThread ? "HostSaysAudioThread"
                                                                                        : "RealtimePriority";
                          });
} // namespace

TEST_P (HostAudioThread, NothingAllocatesOrFreesAndRenderingNeitherLocksNorWaitsWhateverTheHostDoesThere)
{
    if (! AllocationCounter::countsLocksAndWaits())
        GTEST_SKIP() << "a sanitizer owns the allocation and locking functions in this build";
    const auto kind = GetParam();
    if (kind == AudioThreadKind::realtimePriority)
    {
        bool allowed = false;
        std::thread probe ([&allowed] { allowed = runAtRealtimePriority(); });
        probe.join();
        CORVALA_REQUIRE_OR_SKIP (allowed, "this user may not run a thread at real-time priority");
    }

    ScratchHome home;
    for (auto* file : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" })
        ASSERT_EQ (home.writeInstrument (makeSineInstrument(), file), "");

    PluginProjectAudioProcessor processor;
    prepare (processor, rate, hostBlockSize);
    answerProcessLevelPerThread (processor);

    // A program that selects another piano model and other switch settings, saved on the message thread.
    setParameter (processor, "cmb_PianoType", 0.5f);
    setParameter (processor, "cmb_AmpType", 0.6f);
    setParameter (processor, "btn_PhaserToggle", 1.0f);
    setParameter (processor, "sld_ReverbLevel", 0.4f);
    const int savedProgram = processor.programManager->SaveProgram ("Busy");
    ASSERT_GE (savedProgram, 1);
    ASSERT_LT (savedProgram, 128);
    processor.refreshProgramSnapshot();
    setParameter (processor, "cmb_PianoType", 0.0f);
    ASSERT_TRUE (waitForPianoType (processor, 0));

    auto passage = makeBusyPassage (savedProgram);
    auto& parameters = processor.getParameters();

    // The framework's own lock in each parameter notification, found by a notification that reaches no code of
    // ours (a gesture, which the processor ignores).
    {
        AllocationCounter::ScopedCount counting;
        AllocationCounter::startRecordingAllowed();
        for (auto* parameter : parameters)
        {
            parameter->beginChangeGesture();
            parameter->endChangeGesture();
        }
    }
    ASSERT_EQ (AllocationCounter::stopRecordingAllowed(), PluginProject::numParameters);

    AllocationCounter::reset();
    long notifications = 0;

    // A host's automation thread sets every parameter before the first block.
    std::thread automation ([&] {
        AllocationCounter::ScopedCount counting;
        for (int i = 0; i < PluginProject::numParameters; ++i)
        {
            parameters[i]->setValueNotifyingHost (parameters[i]->getValue() > 0.5f ? 0.25f : 0.75f);
            ++notifications;
        }
    });
    automation.join();
    const auto beforeFirstBlock = takeCounts();
    EXPECT_EQ (beforeFirstBlock.heap, 0) << "automation before the first block";
    if (beforeFirstBlock.heap != 0)
        AllocationCounter::printFirstStack();
    // The automation thread is none the host calls its audio thread, and it does not run at real-time priority:
    // the processor cannot tell it from the host's interface thread, so it may wait for the model it chose, and
    // waiting takes the lock of the loader's signal. The rendering threads never wait.
    AllocationCounter::reset();

    // Two host threads render in turn; between blocks each sets one parameter (every one in turn, piano type
    // included), as hosts deliver automation on the audio thread. The host calls them its audio threads, or runs
    // them at real-time priority and says nothing.
    float peak = 0.0f;
    const auto renderBlocks = [&] (int first, int last) {
        if (kind == AudioThreadKind::realtimePriority)
            runAtRealtimePriority();
        else
            hostLevelOnThisThread = 2;
        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        AllocationCounter::ScopedCount counting;
        for (int b = first; b < last; ++b)
        {
            const int index = b % PluginProject::numParameters;
            parameters[index]->setValueNotifyingHost ((float) ((b * 29) % 101) / 100.0f);
            ++notifications;
            processor.processBlock (buffer, passage[(size_t) b]);
            peak = std::max (peak, buffer.getMagnitude (0, hostBlockSize));
        }
    };
    std::thread firstHostThread (renderBlocks, 0, passageBlocks / 2);
    firstHostThread.join();
    std::thread secondHostThread (renderBlocks, passageBlocks / 2, passageBlocks);
    secondHostThread.join();
    const auto rendering = takeCounts();

    EXPECT_EQ (rendering.heap, 0) << "allocations and frees on the rendering threads";
    EXPECT_EQ (rendering.locks, 0) << "locks of ours on the rendering threads";
    EXPECT_EQ (rendering.waits, 0) << "sleeps, yields and waits on the rendering threads";
    EXPECT_LE (beforeFirstBlock.frameworkLocks + rendering.frameworkLocks, notifications)
        << "at most the framework's one lock per notification";
    if (rendering.heap != 0 || rendering.locks != 0 || rendering.waits != 0)
        AllocationCounter::printFirstStack();
    EXPECT_GT (peak, 0.01f) << "the passage must be heard for the count to mean anything";

    // What was handed over happened: the last program change is current, and the editor heard of it.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (processor.isPianoLoadPending() && ! waitForPianoType (processor, processor.currentPianoType.load()));
}
