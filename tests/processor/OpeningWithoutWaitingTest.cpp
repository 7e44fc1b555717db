// The plug-in's entry point makes an instance with the framework's shared state to itself and waits for the
// instance's piano model only once it has let go of it: an instance made inside an OpeningWithoutWaiting returns
// while its model still loads, and waitForModel returns with the model in place.

#include "ProcessorTestSupport.h"
#include "WLF_SharedInstruments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace ProcessorTest;

TEST (OpeningWithoutWaiting, AnInstanceMadeInsideOneReturnsBeforeItsModelAndWaitForModelWaitsForIt)
{
    // The decode of piano type 0's instrument is held at its start until the constructor has come back (or the
    // gate gives up after half a minute): a constructor that waited for its model would come back only then.
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    WLF_SharedInstruments::ReleaseAll();

    std::mutex mutex;
    std::condition_variable made;
    bool constructed = false, decodeHeld = false, returnedAtOnce = false;
    WLF_SharedInstruments::SetStepObserver ([&] (WLF_SharedInstruments::Step step) {
        if (step != WLF_SharedInstruments::Step::decoding)
            return;
        std::unique_lock<std::mutex> lock (mutex);
        decodeHeld = true;
        returnedAtOnce = made.wait_for (lock, std::chrono::seconds (30), [&] { return constructed; });
    });
    struct NoObserverAfter { ~NoObserverAfter() { WLF_SharedInstruments::SetStepObserver ({}); } } noObserverAfter;

    // Made here, on the message thread, as the entry point makes it.
    PluginProjectAudioProcessor::OpeningWithoutWaiting opening;
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    const bool modelPendingOnReturn = processor->isPianoLoadPending();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        constructed = true;
        made.notify_all();
    }
    opening.waitForModel();
    const bool pendingAfterWait = processor->isPianoLoadPending();
    const bool modelReady = processor->synth->player->ready.load() == 1 && ! processor->synth->loading.load();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        EXPECT_TRUE (decodeHeld) << "the model was never decoded";
        EXPECT_TRUE (returnedAtOnce) << "the constructor waited for its model";
    }
    EXPECT_EQ (opening.getInstance(), processor.get());
    EXPECT_TRUE (modelPendingOnReturn) << "the constructor waited for its model";
    EXPECT_FALSE (pendingAfterWait) << "waitForModel came back before the model";
    EXPECT_TRUE (modelReady) << "waitForModel came back before the model";
    EXPECT_EQ (processor->currentPianoType.load(), 0);
    EXPECT_EQ (processor->getLastLoadError(), juce::String());
}
