// A piano-model change made on the message thread waits for its load only once the framework's parameter
// notification has returned, so a host thread that sets the same parameter meanwhile never waits behind it.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ProcessorTest;

namespace
{
constexpr double hostRate = 44100.0;
constexpr int hostBlockSize = 256;

// Only a guard against hanging the whole run when a host call does wait: the order of events is what the test
// checks, and a correct processor never comes near this.
constexpr int giveUpMs = 60000;

/** Moves the calling thread to a real-time scheduling policy, as hosts run their audio threads; false when this
    user may not. */
bool runAtRealtimePriority()
{
    sched_param priority {};
    priority.sched_priority = sched_get_priority_min (SCHED_FIFO);
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
}

bool canRunAtRealtimePriority()
{
    bool allowed = false;
    std::thread probe ([&allowed] { allowed = runAtRealtimePriority(); });
    probe.join();
    return allowed;
}

/** Makes piano type 1's data file a pipe: its load cannot end before something opens the pipe for writing, so a
    test holds the load back for as long as it needs, with no hook in the loader. The pipe's path; empty when it
    could not be made. */
std::string holdPianoTypeOneLoad (const ScratchHome& home)
{
    const std::string path = home.folder + ScratchHome::dataFileFolder + "ZanCorvala2025_Type2.bin";
    return ::mkfifo (path.c_str(), 0600) == 0 ? path : std::string();
}

/** Lets a load held at the pipe go on: opening the pipe for writing meets the loader's open for reading (waiting
    for it when it has not got there yet), and closing it at once ends the loader's read. */
void releasePipe (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close (fd);
}
} // namespace

TEST (PianoTypeChange, AHostThreadSettingThePianoTypeNeverWaitsForTheLoadTheMessageThreadWaitsFor)
{
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    const auto heldFile = holdPianoTypeOneLoad (home);
    ASSERT_FALSE (heldFile.empty());

    PluginProjectAudioProcessor processor;
    prepare (processor, hostRate, hostBlockSize);
    ASSERT_FALSE (processor.isPianoLoadPending());
    auto* pianoType = &parameterById (processor, "cmb_PianoType");

    constexpr int hostCalls = 20;
    std::atomic<int> returnedWhileHeld { 0 };
    std::atomic<bool> released { false };
    juce::WaitableEvent hostDone;

    // The host's audio thread: once the loader has taken the message thread's request (it makes the model current
    // just before it opens the file, and now waits at the pipe), it renders and sets the piano type between
    // blocks, as the VST2 wrapper does, ending on type 0; only then does it let the held load go on.
    std::thread host ([&] {
        while (processor.currentPianoType.load() != 1)
            std::this_thread::yield();

        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < hostCalls; ++i)
        {
            processor.processBlock (buffer, midi);
            const float value = (i % 2 == 0 && i + 1 < hostCalls) ? 0.5f : 0.0f;
            if (pianoType->getValue() != value)
                pianoType->setValueNotifyingHost (value);
            if (! released.load())
                ++returnedWhileHeld;
        }

        hostDone.signal();
        if (! released.exchange (true))
            releasePipe (heldFile);
    });

    std::thread guard ([&] {
        if (! hostDone.wait (giveUpMs) && ! released.exchange (true))
            releasePipe (heldFile);
    });

    // The editor's way of choosing a model: the framework's notification, then the wait for the model.
    pianoType->setValueNotifyingHost (0.5f);
    processor.FinishPianoTypeChange();
    const bool waitedForTheLoad = released.load();

    host.join();
    guard.join();

    EXPECT_EQ (returnedWhileHeld.load(), hostCalls) << "host calls returned only once the held load was let go";
    EXPECT_TRUE (waitedForTheLoad) << "the message thread returned before the model it chose had loaded";

    // The host's last wish wins once the held load is over.
    EXPECT_TRUE (waitForPianoType (processor, 0));
}

// Which host threads wait for the model they choose: the host's word on its threads where it gives one, else
// whether the thread has rendered. A thread that waits returns only once the held load is let go; one that
// must not wait returns while it is still held.
TEST (PianoTypeChange, AThreadWaitsForTheModelItChoosesUnlessItRenders)
{
    enum class Before { nothing, renders, switchesOn };
    struct Case
    {
        const char* name;
        int hostLevel;    // the host's answer to the process-level question; 0 for none
        Before before;    // what the thread does before it sets the piano type
        bool realtime;    // the thread runs at real-time priority, as hosts run their audio threads
        bool waits;
    };
    const Case cases[] = {
        { "a thread of a host that says nothing",                    0, Before::nothing,    false, true },
        { "a thread that has rendered, the host saying nothing",     0, Before::renders,    false, false },
        { "the host's audio thread before its first block",          2, Before::nothing,    false, false },
        { "a real-time thread before its first block, the host saying nothing", 0, Before::nothing, true, false },
        { "the host's interface thread, even after rendering",       1, Before::renders,    false, true },
        { "a thread the host calls its audio thread but switched the plug-in on from", 2, Before::switchesOn, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.realtime && ! canRunAtRealtimePriority())
        {
            std::cout << "skipped \"" << c.name << "\": this user may not run a thread at real-time priority\n";
            continue;
        }
        ScratchHome home;
        ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
        const auto heldFile = holdPianoTypeOneLoad (home);
        ASSERT_FALSE (heldFile.empty());

        PluginProjectAudioProcessor processor;
        prepare (processor, hostRate, hostBlockSize);
        const int level = c.hostLevel;
        processor.handleVstHostCallbackAvailable ([level] (juce::int32 opcode, juce::int32, juce::pointer_sized_int, void*, float) {
            return (juce::pointer_sized_int) (opcode == 23 ? level : 0); // 23: the process-level question
        });
        auto* pianoType = &parameterById (processor, "cmb_PianoType");

        std::atomic<bool> released { false }, returned { false }, returnedWhileHeld { false };
        std::thread host ([&] {
            if (c.realtime)
                runAtRealtimePriority();
            juce::AudioBuffer<float> buffer (2, hostBlockSize);
            juce::MidiBuffer midi;
            if (c.before == Before::renders)
                processor.processBlock (buffer, midi);
            if (c.before == Before::switchesOn)
                processor.prepareToPlay (hostRate, hostBlockSize);
            pianoType->setValueNotifyingHost (0.5f); // as the VST2 wrapper sets a host's value
            returnedWhileHeld = ! released.load();
            returned = true;
        });

        // The load has reached the pipe; a thread that must not wait has returned (or returns) while it is held.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) giveUpMs;
        while (processor.currentPianoType.load() != 1 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        if (! c.waits)
            while (! returned.load() && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();
        released = true;
        releasePipe (heldFile);
        host.join();

        EXPECT_EQ (returnedWhileHeld.load(), ! c.waits);
    }
}
