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

/** How a thread is scheduled: as usual, at real-time priority as hosts run their audio threads, or at real-time
    priority granted by the desktop's real-time service, which also sets the reset-on-fork flag. */
enum class Scheduling { normal, realtime, realtimeResetOnFork };

/** Moves the calling thread to the scheduling; false when this user may not. */
bool runWith (Scheduling scheduling)
{
    if (scheduling == Scheduling::normal)
        return true;
    sched_param priority {};
    priority.sched_priority = sched_get_priority_min (SCHED_FIFO);
    const int policy = SCHED_FIFO | (scheduling == Scheduling::realtimeResetOnFork ? SCHED_RESET_ON_FORK : 0);
    return sched_setscheduler (0, policy, &priority) == 0; // 0: the calling thread
}

bool canRunWith (Scheduling scheduling)
{
    bool allowed = false;
    std::thread probe ([&allowed, scheduling] { allowed = runWith (scheduling); });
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

// Which host threads wait for the model they choose: a thread that renders or has rendered never, whatever the
// host says; otherwise the host's word on its threads where it gives one, else the thread's priority. A thread
// that waits returns only once the held load is let go; one that must not wait returns while it is still held.
TEST (PianoTypeChange, AThreadWaitsForTheModelItChoosesUnlessItRenders)
{
    enum class Before { nothing, renders, restoresState, waitsOutALoad };
    enum class Act { setsPianoType, switchesOn };
    struct Case
    {
        const char* name;
        int hostLevel;          // the host's answer to the process-level question; 0 for none
        Before before;          // what the thread does first
        Scheduling scheduling;
        Act act;                // the call that chooses piano type 1
        bool waits;
    };
    constexpr auto normal = Scheduling::normal;
    constexpr auto setsPianoType = Act::setsPianoType;
    const Case cases[] = {
        { "a thread of a host that says nothing",                          0, Before::nothing,  normal, setsPianoType, true },
        { "a thread that has rendered, the host saying nothing",           0, Before::renders,  normal, setsPianoType, false },
        { "the host's audio thread before its first block",                2, Before::nothing,  normal, setsPianoType, false },
        { "a real-time thread before its first block",                     0, Before::nothing,  Scheduling::realtime, setsPianoType, false },
        { "a thread made real-time by the desktop's service",              0, Before::nothing,  Scheduling::realtimeResetOnFork, setsPianoType, false },
        { "the host's interface thread",                                   1, Before::nothing,  normal, setsPianoType, true },
        { "a thread that has rendered, though the host calls it its interface thread", 1, Before::renders, normal, setsPianoType, false },
        { "a thread the host calls its audio thread but restored a state from",   2, Before::restoresState, normal, setsPianoType, true },
        { "the host switching the plug-in on again from its own thread",   0, Before::nothing,  normal, Act::switchesOn, true },
        { "a switch-on again from a thread that has rendered",             2, Before::renders,  normal, Act::switchesOn, false },
        { "a later call while a load that ran out its time is still held", 0, Before::waitsOutALoad, normal, setsPianoType, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! canRunWith (c.scheduling))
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

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        // A switch-on applies the stored value: stored here without telling anyone, so nothing loads yet.
        if (c.act == Act::switchesOn)
            pianoType->setValue (0.5f);

        std::atomic<bool> released { false }, returned { false }, returnedWhileHeld { false };
        std::thread host ([&] {
            runWith (c.scheduling);
            juce::AudioBuffer<float> buffer (2, hostBlockSize);
            juce::MidiBuffer midi;
            if (c.before == Before::renders)
                processor.processBlock (buffer, midi);
            if (c.before == Before::restoresState)
                processor.setStateInformation (state.getData(), (int) state.getSize());
            if (c.before == Before::waitsOutALoad)
            {
                // Gives up on the held load after a moment; the next call must not wait for it again.
                processor.longestModelWait = std::chrono::milliseconds (100);
                pianoType->setValueNotifyingHost (0.5f);
                processor.longestModelWait = std::chrono::milliseconds (giveUpMs);
            }

            if (c.act == Act::switchesOn)
                processor.prepareToPlay (hostRate, hostBlockSize);
            else
                pianoType->setValueNotifyingHost (c.before == Before::waitsOutALoad ? 0.0f : 0.5f); // as the VST2 wrapper sets a host's value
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
