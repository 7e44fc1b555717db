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

    // The instance is made here, on the message thread; a writer lets the load go once it has come back. A
    // constructor that waited for its model would come back only once the writer had given up on it and let the
    // load go (after half a minute), with the model loaded.
    std::mutex mutex;
    std::condition_variable made;
    bool constructed = false;
    bool returnedAtOnce = false, wrote = false;
    std::thread writer ([&] {
        {
            std::unique_lock<std::mutex> lock (mutex);
            returnedAtOnce = made.wait_for (lock, std::chrono::seconds (30), [&] { return constructed; });
        }
        const int fd = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            wrote = ::write (fd, bytes.data(), bytes.size()) == (ssize_t) bytes.size();
            ::close (fd);
        }
    });

    PluginProjectAudioProcessor::OpeningWithoutWaiting opening;
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    const bool modelPendingOnReturn = processor->isPianoLoadPending();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        constructed = true;
        made.notify_all();
    }
    opening.waitForModel();
    const bool modelInPlaceAfterWait = ! processor->isPianoLoadPending() && processor->currentPianoType.load() == 0;
    writer.join();

    EXPECT_TRUE (wrote);
    EXPECT_TRUE (returnedAtOnce) << "the constructor waited for its model";
    EXPECT_EQ (opening.getInstance(), processor.get());
    EXPECT_TRUE (modelPendingOnReturn) << "the constructor waited for its model";
    EXPECT_TRUE (modelInPlaceAfterWait) << processor->getLastLoadError();
}
