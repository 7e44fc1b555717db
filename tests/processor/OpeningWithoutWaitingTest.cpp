// The plug-in's entry point makes an instance with the framework's shared state to itself and waits for the
// instance's piano model only once it has let go of it: an instance made inside an OpeningWithoutWaiting returns
// while its model still loads, and waitForModel returns with the model in place.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ProcessorTest;

TEST (OpeningWithoutWaiting, AnInstanceMadeInsideOneReturnsBeforeItsModelAndWaitForModelWaitsForIt)
{
    // Piano type 0's data file is a pipe: its load cannot end before the test writes the instrument into it.
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    const std::string path = home.folder + ScratchHome::dataFileFolder + pianoType0File;
    std::string bytes;
    {
        std::ifstream file (path, std::ios::binary);
        bytes.assign (std::istreambuf_iterator<char> (file), {});
    }
    ASSERT_FALSE (bytes.empty());
    ASSERT_EQ (::unlink (path.c_str()), 0);
    ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);

    // A constructor that waited for its model could return only once that wait ran out (a minute), since the file
    // is held; made inside the scope, the instance comes back at once. Made on a thread of its own, so that the
    // test can tell, and let the load go, either way.
    std::mutex mutex;
    std::condition_variable made;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    PluginProjectAudioProcessor* recorded = nullptr;
    bool modelPendingOnReturn = false, modelInPlaceAfterWait = false;
    std::unique_ptr<PluginProjectAudioProcessor::OpeningWithoutWaiting> scope;
    std::thread opener ([&] {
        PluginProjectAudioProcessor::OpeningWithoutWaiting opening;
        auto instance = std::make_unique<PluginProjectAudioProcessor>();
        recorded = opening.getInstance();
        modelPendingOnReturn = instance->isPianoLoadPending();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            processor = std::move (instance);
            made.notify_all();
        }
        opening.waitForModel();
        modelInPlaceAfterWait = ! processor->isPianoLoadPending() && processor->currentPianoType.load() == 0;
    });

    bool returnedAtOnce = false;
    {
        std::unique_lock<std::mutex> lock (mutex);
        returnedAtOnce = made.wait_for (lock, std::chrono::seconds (30), [&] { return processor != nullptr; });
    }
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::write (fd, bytes.data(), bytes.size()), (ssize_t) bytes.size());
        ::close (fd);
    }
    opener.join();

    EXPECT_TRUE (returnedAtOnce) << "the constructor waited for its model";
    EXPECT_EQ (recorded, processor.get());
    EXPECT_TRUE (modelPendingOnReturn) << "the model could not have loaded yet";
    EXPECT_TRUE (modelInPlaceAfterWait) << processor->getLastLoadError();
}
