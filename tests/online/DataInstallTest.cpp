// A downloaded archive installed through the processor: unpacked once, the engine rebuilt once (also before the
// host has given a sample rate), a refused archive keeps the old state, two instances at once, and the temporary
// archives that a process ending in mid-download leaves.

#include "OnlineTestSupport.h"

#include "PluginProcessor.h"
#include "ZanFileDownloader.h"
#include "ZanServerAddress.h"

using namespace OnlineTest;

namespace
{
juce::Result install (PluginProjectAudioProcessor& processor)
{
    bool done = false;
    juce::Result outcome = juce::Result::fail ("not run");
    EXPECT_TRUE (processor.InstallDataArchive ([&] (const juce::Result& r) { outcome = r; done = true; }));
    EXPECT_TRUE (pumpUntil ([&] { return done; }, 60000));
    return outcome;
}

/** A fresh home and the test server serving the built archive, where the processors look for it. */
class DataInstallFromServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        server.serveFile ("archive.zip", builtArchive());
        setenv ("CORVALA_SERVER_URL", server.base().toRawUTF8(), 1);
    }

    ScratchHome home;
    TestServer server;
};
} // namespace

TEST (DataInstall, ArchiveIsUnpackedAndTheModelsLoadWithoutAHostRate)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    ASSERT_EQ (processor.getSampleRate(), 0.0); // the host has not prepared the plug-in
    EXPECT_FALSE (processor.CheckDataFiles());
    EXPECT_NE (processor.tempArchivePath, juce::String (home.userDataFolder() + "TmpDataFile.zip"));

    ASSERT_TRUE (builtArchive().copyFileTo (juce::File (processor.tempArchivePath)));
    const auto result = install (processor);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_TRUE (processor.CheckDataFiles());
    EXPECT_EQ (processor.localDataVersion,
               builtDataFolder().getChildFile ("CorvalaDataVers.txt").loadFileAsString());
    EXPECT_FALSE (juce::File (processor.tempArchivePath).exists());

    // The rebuild hands the model's load to the loader thread: it is over once the loader is idle, not when the
    // installation reports back.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.isPianoLoadPending(); }, 60000));
    EXPECT_TRUE (processor.getLastLoadError().isEmpty()) << processor.getLastLoadError();
    EXPECT_TRUE (processor.dataFilesPresent.load());
}

TEST (DataInstall, RefusedArchiveKeepsTheOldStateAndStartsNoRebuild)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    juce::File (processor.tempArchivePath).replaceWithText ("<html>Not an archive</html>");

    const auto result = install (processor);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (processor.CheckDataFiles());
    EXPECT_FALSE (juce::File (processor.tempArchivePath).exists());
    EXPECT_FALSE (juce::File (home.userDataFolder() + processor.dataFolderName).exists());
}

TEST (DataInstall, OneInstallationAtATime)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    ASSERT_TRUE (builtArchive().copyFileTo (juce::File (processor.tempArchivePath)));

    bool done = false;
    ASSERT_TRUE (processor.InstallDataArchive ([&] (const juce::Result&) { done = true; }));
    EXPECT_FALSE (processor.InstallDataArchive ([] (const juce::Result&) { FAIL() << "a second job ran"; }));
    EXPECT_TRUE (pumpUntil ([&] { return done; }, 60000));
    EXPECT_FALSE (processor.isInstallingDataArchive());
}

TEST_F (DataInstallFromServer, TwoInstancesDownloadAndInstallAtOnce)
{
    PluginProjectAudioProcessor first, second;
    ASSERT_NE (first.tempArchivePath, second.tempArchivePath);

    int installed = 0;
    juce::StringArray errors;
    std::vector<std::unique_ptr<ZanFileDownloader>> downloaders;
    for (auto* processor : { &first, &second })
    {
        auto downloader = std::make_unique<ZanFileDownloader> (ZanServerAddress::dataArchive(), juce::File (processor->tempArchivePath));
        downloader->onDownloadFinished = [&, processor] (const juce::String& r) {
            if (r != "OK")
            {
                errors.add (r);
                return;
            }
            processor->InstallDataArchive ([&] (const juce::Result& result) {
                if (result.failed())
                    errors.add (result.getErrorMessage());
                ++installed;
            });
        };
        ASSERT_EQ (downloader->DoStartDownload(), "OK");
        downloaders.push_back (std::move (downloader));
    }

    ASSERT_TRUE (pumpUntil ([&] { return installed == 2 || ! errors.isEmpty(); }, 120000));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    for (auto* processor : { &first, &second })
    {
        EXPECT_TRUE (processor->CheckDataFiles());
        EXPECT_FALSE (juce::File (processor->tempArchivePath).exists());
    }
    juce::Array<juce::File> leftovers;
    juce::File (home.userDataFolder()).findChildFiles (leftovers, juce::File::findFilesAndDirectories, false, ".unpacking*");
    EXPECT_TRUE (leftovers.isEmpty());
}

TEST (DataInstall, ClosingThePluginWhileInstallingWaitsForTheJob)
{
    ScratchHome home;
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    ASSERT_TRUE (builtArchive().copyFileTo (juce::File (processor->tempArchivePath)));
    ASSERT_TRUE (processor->InstallDataArchive ([] (const juce::Result&) {}));
    processor.reset(); // the unpacking finishes on its own before the engine goes
    pumpFor (100);
    EXPECT_TRUE (juce::File (home.userDataFolder() + "ZanCorvalaDataFiles2025/CorvalaDataVers.txt").existsAsFile());
}

TEST (DataInstall, ArchivesLeftByEndedProcessesGoAndThoseInUseStay)
{
    ScratchHome home;
    const juce::File folder (home.userDataFolder());
    folder.createDirectory();
    const auto leftover = folder.getChildFile ("TmpDataFile-0123456789abcdef.zip");
    const auto written = folder.getChildFile ("TmpDataFile-fedcba9876543210.zip");
    const auto notOurs = folder.getChildFile ("TmpDataFile-notes.txt");
    for (const auto& file : { leftover, notOurs })
        ASSERT_TRUE (file.replaceWithText ("partial"));

    // Another instance writes its archive: it holds the archive's lock as long as it has the file.
    auto inUse = ZanLockedFile::create (written);
    ASSERT_NE (inUse, nullptr);
    ASSERT_TRUE (inUse->write ("PK", 2));

    {
        PluginProjectAudioProcessor processor;
        EXPECT_FALSE (leftover.exists());
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_TRUE (notOurs.existsAsFile());
        EXPECT_FALSE (juce::File (processor.tempArchivePath).exists());
    }

    // Once the other instance lets go of it (it ended without deleting it), the next start removes it too.
    inUse.reset();
    PluginProjectAudioProcessor next;
    EXPECT_FALSE (written.exists());
}

TEST_F (DataInstallFromServer, ADownloadHoldsItsArchiveUntilTheUnpackingHasDeletedIt)
{
    PluginProjectAudioProcessor first;
    const juce::File archive (first.tempArchivePath);
    juce::StringArray results;
    ZanFileDownloader downloader (ZanServerAddress::dataArchive(), archive);
    downloader.onDownloadFinished = [&] (const juce::String& r) { results.add (r); };
    ASSERT_EQ (downloader.DoStartDownload(), "OK");
    ASSERT_TRUE (pumpUntil ([&] { return ! results.isEmpty(); }, 60000));
    ASSERT_EQ (results, juce::StringArray ("OK"));

    // A second instance starting now leaves the finished archive alone.
    {
        PluginProjectAudioProcessor second;
        EXPECT_TRUE (archive.existsAsFile());
    }

    bool done = false;
    ASSERT_TRUE (first.InstallDataArchive ([&] (const juce::Result& r) { EXPECT_TRUE (r.wasOk()) << r.getErrorMessage(); done = true; },
                                           downloader.takeDownloadedArchive()));
    ASSERT_TRUE (pumpUntil ([&] { return done; }, 60000));
    EXPECT_FALSE (archive.exists());
    EXPECT_TRUE (first.CheckDataFiles());
}
