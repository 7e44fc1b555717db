// The plug-in's entry point hosted in this process, as a host loads it: VSTPluginMain and the dispatchers of the
// instances it makes, with an editor in an X window that an interface thread of the host's own idles every 16 ms.
// Here the engine's and the entry point's test hooks are within reach: a model's decode is held open, and each step
// of a close is seen on the thread that takes it. A call into the plug-in that never returns is caught by the host's
// watchdog, which ends the program with 3 and says where every thread was.

#include "InterfaceThread.h"
#include "PluginEntryPoint.h"
#include "ScratchHome.h"
#include "SineInstrument.h"
#include "VstPlugin.h"
#include "WLF_SharedInstruments.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

extern "C" AEffect* VSTPluginMain (audioMasterCallback host);

namespace
{
#if defined(__SANITIZE_THREAD__)
constexpr int watchdogSeconds = 600;
#else
constexpr int watchdogSeconds = 120;
#endif

/** Opens an instance through the entry point and switches it on, as the host's thread that adds a plug-in does. */
void openAndSwitchOn (VstPlugin& plugin)
{
    std::string error;
    {
        const Inside inside ("VSTPluginMain");
        ASSERT_TRUE (plugin.open (VSTPluginMain, error)) << error;
    }
    const Inside inside ("effOpen and switching on");
    plugin.start (44100.0, 256);
}

/** A host with one editor open: a scratch home with a test instrument, the watchdog with the host's main thread
    watched, the interface thread, and an instance whose editor that thread has opened and idled a few times. */
struct HostWithAnEditor
{
    HostWithAnEditor()
    {
        EXPECT_EQ (home.writeInstrument (sineInstrument()), "");
        watchdog.enter ("main thread");
        VstPlugin::processLevelOnThisThread = 1;
        openAndSwitchOn (withEditor);
        interface.openEditor (withEditor);
        interface.waitForIdles (4);
    }

    ~HostWithAnEditor()
    {
        interface.closeEditor (withEditor);
        switchOffAndClose (withEditor);
    }

    ScratchHome home;
    Watchdog watchdog { watchdogSeconds };
    InterfaceThread interface { watchdog };
    VstPlugin withEditor;
};

/** Each step of every close, with the thread that took it and whether that thread held the turn. */
class CloseSteps
{
public:
    struct Seen
    {
        PluginEntryPoint::CloseStep step;
        bool turnHeld;
        std::thread::id thread;
    };

    CloseSteps() { PluginEntryPoint::closeStepObserver = record; }
    ~CloseSteps() { PluginEntryPoint::closeStepObserver = nullptr; }

    /** True once `step` has been seen, false when `bound` passed first. */
    bool waitFor (PluginEntryPoint::CloseStep step, std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, bound, [step] {
            return std::any_of (steps.begin(), steps.end(), [step] (const Seen& s) { return s.step == step; });
        });
    }

    std::vector<Seen> seen()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return steps;
    }

private:
    static void record (PluginEntryPoint::CloseStep step, bool turnHeld)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        steps.push_back ({ step, turnHeld, std::this_thread::get_id() });
        changed.notify_all();
    }

    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::vector<Seen> steps;
};
} // namespace

// An instance's constructor loads its piano model; the entry point makes the instance with the framework's shared
// state to itself (its turn), and lets go of it before it waits for the model. Here the model's decode is held open
// until the editor of another instance has been idled a few more times: were the model waited for with the turn
// held, the idles would wait for the turn and not come, and the decode would be let go only after half a minute.
TEST (EntryPointWindow, AnEditorIdlesOnWhileAnotherInstanceDecodesItsModel)
{
    HostWithAnEditor host;

    // The next instance finds no decoded copy to share, so its model load decodes the file.
    WLF_SharedInstruments::ReleaseAll();
    std::atomic<bool> decodeHeld { false }, idledMeanwhile { false };
    WLF_SharedInstruments::SetStepObserver ([&] (WLF_SharedInstruments::Step step) {
        if (step == WLF_SharedInstruments::Step::decoding && ! decodeHeld.exchange (true))
            idledMeanwhile = host.interface.waitForIdles (3, std::chrono::seconds (30));
    });
    struct NoObserverAfter { ~NoObserverAfter() { WLF_SharedInstruments::SetStepObserver ({}); } } noObserverAfter;

    VstPlugin opened;
    openAndSwitchOn (opened);
    EXPECT_TRUE (decodeHeld) << "the new instance's model was never decoded";
    EXPECT_TRUE (idledMeanwhile) << "the editor was not idled while the new instance's model was decoded";
    // The host still gets the instance with its model in place.
    EXPECT_GT (opened.peakOfANote (60, 48, 256), 0.0f) << "the new instance came back without its model";
    switchOffAndClose (opened);
}

// A close made on another thread while an editor is open is left for the editor's thread, to run after its next
// effEditIdle. When every editor closes before that idle comes, nothing would ever run it there: the close goes back
// to its own thread, which closes the instance itself with the turn held.
TEST (EntryPointWindow, ACloseLeftForTheEditorThreadGoesBackToItsThreadWhenEveryEditorCloses)
{
    HostWithAnEditor host;
    VstPlugin other;
    openAndSwitchOn (other);

    // The host stops idling the editor, leaving it open, and closes the other instance on a thread of its own.
    host.interface.forget (host.withEditor);
    CloseSteps steps;
    std::thread::id closingThread;
    std::thread closing ([&] {
        host.watchdog.enter ("closing thread");
        VstPlugin::processLevelOnThisThread = 1;
        closingThread = std::this_thread::get_id();
        switchOffAndClose (other);
    });
    const bool handedOver = steps.waitFor (PluginEntryPoint::CloseStep::handedOver, std::chrono::seconds (60));
    // Then it closes the editor, the only one, while the close waits.
    host.interface.closeEditor (host.withEditor);
    closing.join();

    ASSERT_TRUE (handedOver) << "the close did not wait for the editor thread";
    using Step = PluginEntryPoint::CloseStep;
    const auto seen = steps.seen();
    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].step, Step::handedOver);
    EXPECT_EQ (seen[1].step, Step::handedBack);
    EXPECT_EQ (seen[2].step, Step::closing);
    for (const auto& s : seen)
        EXPECT_EQ (s.thread, closingThread) << "a step of the close was taken on another thread";
    EXPECT_TRUE (seen[2].turnHeld) << "the instance was closed without the turn";
}
