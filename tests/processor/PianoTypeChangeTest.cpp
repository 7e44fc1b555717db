// A piano-model change made on the message thread waits for its load only once the framework's parameter
// notification has returned, so a host thread that sets the same parameter meanwhile never waits behind it.

#include "ProcessorTestSupport.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    answerProcessLevelPerThread (processor);
    auto* pianoType = &parameterById (processor, "cmb_PianoType");

    constexpr int hostCalls = 20;
    std::atomic<int> returnedWhileHeld { 0 };
    std::atomic<bool> released { false };
    std::atomic<std::chrono::steady_clock::time_point> releasedAt {};
    juce::WaitableEvent hostDone;

    // The host's audio thread: once the loader has taken the message thread's request (it makes the model current
    // just before it opens the file, and now waits at the pipe), it renders and sets the piano type between
    // blocks, as the VST2 wrapper does, ending on type 0; only then does it let the held load go on.
    std::thread host ([&] {
        hostLevelOnThisThread = 2; // the host calls it its audio thread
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
        {
            releasePipe (heldFile);
            releasedAt = std::chrono::steady_clock::now();
        }
    });

    std::thread guard ([&] {
        if (! hostDone.wait (giveUpMs) && ! released.exchange (true))
            releasePipe (heldFile);
    });

    // The editor's way of choosing a model: the framework's notification, then the wait for the model.
    pianoType->setValueNotifyingHost (0.5f);
    processor.FinishPianoTypeChange();
    const auto returnedAt = std::chrono::steady_clock::now();
    const bool waitedForTheLoad = released.load();

    host.join();
    guard.join();

    EXPECT_EQ (returnedWhileHeld.load(), hostCalls) << "host calls returned only once the held load was let go";
    EXPECT_TRUE (waitedForTheLoad) << "the message thread returned before the model it chose had loaded";
    // The waiter is woken by the load's end, not by its own deadline a minute later. Loading the small test
    // instrument takes milliseconds; the bound only has to lie well below the deadline.
    EXPECT_LT (returnedAt - releasedAt.load(), std::chrono::seconds (20))
        << "the waiting thread slept on after the load had ended";

    // The host's last wish wins once the held load is over.
    EXPECT_TRUE (waitForPianoType (processor, 0));
}

// Which host threads wait for the model they choose. A thread inside a render never does; one the host calls its
// audio thread, or that runs at real-time priority, never does once it has rendered; any other thread (levels 0,
// 1 and 4 at normal priority) returns from a host control call with the model in place, also after rendering,
// since many hosts render on the thread they make their control calls from. A thread that waits returns only once
// the held load is let go; one that must not wait returns while it is still held.
TEST (PianoTypeChange, AThreadWaitsForTheModelItChoosesUnlessItIsARealtimeThreadThatHasRendered)
{
    enum class Before { nothing, renders, restoresState, waitsOutALoad };
    enum class Act { setsPianoType, switchesOffAndOn, restoresState, choosesProgram };
    struct Kind
    {
        const char* name;
        int hostLevel;          // the host's answer to the process-level question; 0 for none
        Before before;          // what the thread does first
        Scheduling scheduling;
    };
    struct Case
    {
        Kind kind;
        Act act;                // the call that chooses piano type 1
        bool waits;
    };
    constexpr auto normal = Scheduling::normal;
    const Kind saysNothing { "a thread of a host that says nothing", 0, Before::nothing, normal };
    const Kind renderedAt0 { "a thread that has rendered, the host saying nothing", 0, Before::renders, normal };
    const Kind renderedAt1 { "a thread that has rendered, the host calling it its interface thread", 1, Before::renders, normal };
    const Kind renderedAt2 { "the host's audio thread after rendering", 2, Before::renders, normal };
    const Kind renderedAt4 { "a thread that has rendered offline", 4, Before::renders, normal };
    const Kind renderedRealtime { "a real-time thread that has rendered", 0, Before::renders, Scheduling::realtime };
    const Kind renderedRtkit { "a thread made real-time by the desktop's service, after rendering", 0, Before::renders,
                               Scheduling::realtimeResetOnFork };
    const Case cases[] = {
        { saysNothing, Act::setsPianoType, true },
        { { "the host's audio thread before its first block", 2, Before::nothing, normal }, Act::setsPianoType, false },
        { { "a real-time thread before its first block", 0, Before::nothing, Scheduling::realtime }, Act::setsPianoType, false },
        { { "a thread made real-time by the desktop's service", 0, Before::nothing, Scheduling::realtimeResetOnFork }, Act::setsPianoType, false },
        { { "the host's interface thread", 1, Before::nothing, normal }, Act::setsPianoType, true },
        { { "the host's audio thread that restored a state before", 2, Before::restoresState, normal }, Act::setsPianoType, true },
        { saysNothing, Act::switchesOffAndOn, true },
        { { "a later call while a load that ran out its time is still held", 0, Before::waitsOutALoad, normal }, Act::setsPianoType, false },

        // After rendering, for each host call that chooses a model.
        { renderedAt0, Act::setsPianoType, true },     { renderedAt0, Act::switchesOffAndOn, true },
        { renderedAt0, Act::restoresState, true },     { renderedAt0, Act::choosesProgram, true },
        { renderedAt1, Act::setsPianoType, true },     { renderedAt1, Act::switchesOffAndOn, true },
        { renderedAt1, Act::restoresState, true },     { renderedAt1, Act::choosesProgram, true },
        { renderedAt4, Act::setsPianoType, true },     { renderedAt4, Act::switchesOffAndOn, true },
        { renderedAt4, Act::restoresState, true },     { renderedAt4, Act::choosesProgram, true },
        { renderedAt2, Act::setsPianoType, false },    { renderedAt2, Act::switchesOffAndOn, false },
        { renderedAt2, Act::restoresState, false },    { renderedAt2, Act::choosesProgram, false },
        { renderedRealtime, Act::setsPianoType, false }, { renderedRealtime, Act::switchesOffAndOn, false },
        { renderedRealtime, Act::restoresState, false }, { renderedRealtime, Act::choosesProgram, false },
        { renderedRtkit, Act::setsPianoType, false },  { renderedRtkit, Act::restoresState, false },
    };
    const char* const actNames[] = { "sets the piano type", "switches off and on", "restores a state", "chooses a program" };

    // Program 7 of the factory bank plays piano type 1.
    constexpr int programWithTypeOne = 7;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.kind.name) + ", then " + actNames[(int) c.act]);
        if (! canRunWith (c.kind.scheduling))
        {
            if (TestSupport::runningUnderCi())
                ADD_FAILURE() << "this user may not run a thread at real-time priority";
            else
                std::cout << "skipped \"" << c.kind.name << "\": this user may not run a thread at real-time priority\n";
            continue;
        }
        ScratchHome home;
        ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
        const auto heldFile = holdPianoTypeOneLoad (home);
        ASSERT_FALSE (heldFile.empty());

        PluginProjectAudioProcessor processor;
        prepare (processor, hostRate, hostBlockSize);
        answerProcessLevelPerThread (processor);
        auto* pianoType = &parameterById (processor, "cmb_PianoType");

        // A state that chooses piano type 1, saved without telling anyone, so nothing loads yet; a switch-on
        // applies the stored value.
        pianoType->setValue (0.5f);
        juce::MemoryBlock stateWithTypeOne;
        processor.getStateInformation (stateWithTypeOne);
        if (c.act != Act::switchesOffAndOn)
            pianoType->setValue (0.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        std::atomic<bool> released { false }, returned { false }, returnedWhileHeld { false };
        std::thread host ([&] {
            runWith (c.kind.scheduling);
            hostLevelOnThisThread = c.kind.hostLevel;
            juce::AudioBuffer<float> buffer (2, hostBlockSize);
            juce::MidiBuffer midi;
            if (c.kind.before == Before::renders)
                processor.processBlock (buffer, midi);
            if (c.kind.before == Before::restoresState)
                processor.setStateInformation (state.getData(), (int) state.getSize());
            if (c.kind.before == Before::waitsOutALoad)
            {
                // Gives up on the held load after a moment; the next call must not wait for it again. On a busy
                // machine the moment may run out before the loader has even reached the pipe, so it is waited out
                // once more when the load is surely held there.
                processor.longestModelWait = std::chrono::milliseconds (100);
                pianoType->setValueNotifyingHost (0.5f);
                while (processor.currentPianoType.load() != 1)
                    std::this_thread::yield();
                processor.FinishPianoTypeChange();
                processor.longestModelWait = std::chrono::milliseconds (giveUpMs);
            }

            switch (c.act)
            {
                case Act::setsPianoType: // as the VST2 wrapper sets a host's value
                    pianoType->setValueNotifyingHost (c.kind.before == Before::waitsOutALoad ? 0.0f : 0.5f);
                    break;
                case Act::switchesOffAndOn: // effMainsChanged 0, then 1
                    processor.releaseResources();
                    processor.prepareToPlay (hostRate, hostBlockSize);
                    break;
                case Act::restoresState:
                    processor.setStateInformation (stateWithTypeOne.getData(), (int) stateWithTypeOne.getSize());
                    break;
                case Act::choosesProgram:
                    processor.setCurrentProgram (programWithTypeOne);
                    break;
            }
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
