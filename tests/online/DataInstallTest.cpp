// A downloaded archive installed through the processor: unpacked once, the engine rebuilt once (also before the
// host has given a sample rate), a refused archive keeps the old state, two instances at once.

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
    EXPECT_TRUE (pumpUntil ([&] { return done; }, 30000));
    return outcome;
}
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
    EXPECT_TRUE (pumpUntil ([&] { return done; }, 30000));
    EXPECT_FALSE (processor.isInstallingDataArchive());
}

TEST (DataInstall, TwoInstancesDownloadAndInstallAtOnce)
{
    ScratchHome home;
    TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serveFile ("archive.zip", builtArchive());
    setenv ("CORVALA_SERVER_URL", server.base().toRawUTF8(), 1);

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

    ASSERT_TRUE (pumpUntil ([&] { return installed == 2 || ! errors.isEmpty(); }, 60000));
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
