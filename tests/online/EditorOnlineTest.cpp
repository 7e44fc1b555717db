// The editor's online tools end to end against our test server, in a fresh HOME: missing data files are offered,
// downloaded with the panel, unpacked and loaded so notes sound; a newer version is offered; a server that is down
// gives a clear message and leaves nothing behind; a late offer waits for the question on screen; new notifications
// show the bell.

#include "OnlineTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "support/RequireOrSkip.h"
#include "widgets/WidgetTestHelpers.h"

#include "ZanFileDownloader.h"
#include "ZanNotificationSystem.h"

using namespace OnlineTest;

namespace
{
class EditorOnlineWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the editor's dialogs and panels need a display");
        ASSERT_TRUE (server.isRunning());
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        pumpFor (50);
        processor.reset();
    }

    void open (const juce::String& serverAddress)
    {
        setenv ("CORVALA_SERVER_URL", serverAddress.toRawUTF8(), 1);
        processor = std::make_unique<PluginProjectAudioProcessor>();
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        EditorTest::showOnScreen (*editor);
        deliverPendingMessages();
    }

    // Answers the dialog that shows as a user would.
    void answerDialog (bool ok)
    {
        auto callback = editor->dialogWindow->onDialogResult;
        editor->dialogWindow->Close();
        ASSERT_TRUE (callback != nullptr);
        callback (ok);
    }

    void writeLocalData (const juce::String& version)
    {
        const auto folder = home.userDataFile ("ZanCorvalaDataFiles2025");
        ASSERT_TRUE (builtDataFolder().copyDirectoryTo (folder));
        folder.getChildFile ("CorvalaDataVers.txt").replaceWithText (version);
    }

    // The peak of one second of a chord rendered through the processor.
    float renderChordPeak()
    {
        processor->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        for (int block = 0; block < 86; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (int note : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    }

    ScratchHome home;
    TestServer server;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorOnlineWindow, MissingDataIsOfferedDownloadedUnpackedAndPlays)
{
    server.serveFile ("archive.zip", builtArchive());
    server.serve ("version.txt", "2025.1\n");
    open (server.base());

    EXPECT_EQ (editor->dialogWindow->title, "Download data files?");
    answerDialog (true);
    EXPECT_EQ (processor->GetGlobalOption ("DownloadAlert", ""), "1");
    ASSERT_EQ (editor->dialogWindow->title, "DOWNLOAD DATA FILE");
    answerDialog (true);

    ASSERT_NE (editor->getDownloader(), nullptr);
    EXPECT_TRUE (editor->getDownloader()->isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->getDownloader()->isVisible(); }, 60000));
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isInstallingDataArchive(); }, 60000));

    EXPECT_EQ (editor->getDownloader()->getProgressLabel().getText(), "File downloaded.");
    EXPECT_TRUE (processor->CheckDataFiles());
    EXPECT_FALSE (juce::File (processor->tempArchivePath).exists());
    EXPECT_TRUE (processor->getLastLoadError().isEmpty()) << processor->getLastLoadError();
    EXPECT_GT (renderChordPeak(), 0.01f);
}

TEST_F (EditorOnlineWindow, NewerVersionOnTheServerIsOfferedAndTheSameIsNot)
{
    struct Case
    {
        const char* local;
        std::string remote;     // the bytes the server answers
        const char* prefix;     // before every path on the server
        bool offered;
    };
    for (const auto& c : { Case { "2025.1", "2025.2", "", true }, Case { "2025.1", "2025.1", "", false },
                           Case { "3", "3\n", "", true }, Case { "2", "10", "", false },
                           Case { "2025.1", "\xC3\x28" "999", "", false },
                           Case { "2025.1", "2025.2", "/late/4", true } })
    {
        home.userDataFile ("ZanCorvalaDataFiles2025").deleteRecursively();
        writeLocalData (c.local);
        server.serveBytes ("version.txt", c.remote);
        open (server.base() + c.prefix);

        // The answer is in (a late one after the watchdog's time-out), and what it posted has been delivered.
        ASSERT_NE (editor->versionRequest, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return ! editor->versionRequest->isTransferring(); }, 60000));
        deliverPendingMessages();

        EXPECT_EQ (editor->dialogWindow->isVisible() && editor->dialogWindow->title == "Download new data files?", c.offered)
            << c.local << " / " << c.remote << " " << c.prefix;
        TearDown();
    }
}

TEST_F (EditorOnlineWindow, ALateOfferWaitsUntilTheOpenQuestionIsAnswered)
{
    // The version answer comes seconds after the editor opened, while the user is asked whether to delete a program.
    writeLocalData ("2025.1");
    server.serve ("version.txt", "2025.2");
    open (server.base() + "/late/3");
    const int programs = processor->getNumPrograms();
    editor->handleUiEvent ({}, "cmb_FileMenu", 2.0);
    ASSERT_EQ (editor->dialogWindow->title, "DELETE PROGRAM?");

    ASSERT_NE (editor->versionRequest, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->versionRequest->isTransferring(); }, 60000));
    deliverPendingMessages();
    EXPECT_TRUE (editor->dialogWindow->isVisible());
    EXPECT_EQ (editor->dialogWindow->title, "DELETE PROGRAM?") << "the question was replaced before it was answered";

    editor->dialogWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), editor->dialogWindow.get());
    EXPECT_EQ (processor->getNumPrograms(), programs - 1) << "the answer reached the question it was meant for";
    deliverPendingMessages();
    EXPECT_TRUE (editor->dialogWindow->isVisible());
    EXPECT_EQ (editor->dialogWindow->title, "Download new data files?");
}

TEST_F (EditorOnlineWindow, ServerDownGivesAClearMessageAndTheInstrumentKeepsWorking)
{
    open ("http://127.0.0.1:9");
    answerDialog (true);   // the offer
    answerDialog (true);   // the confirmation

    ASSERT_TRUE (pumpUntil ([&] { return editor->dialogWindow->title == "DOWNLOAD ERROR"; }, 60000));
    EXPECT_EQ (editor->dialogWindow->text, "ERROR: Server is unreachable. Please try later.");
    deliverPendingMessages();
    EXPECT_FALSE (editor->getDownloader()->isVisible());
    EXPECT_FALSE (juce::File (processor->tempArchivePath).exists());
    EXPECT_FALSE (home.userDataFile ("ZanCorvalaDataFiles2025").exists());
    EXPECT_EQ (renderChordPeak(), 0.0f); // silent without data, and nothing breaks
}

TEST_F (EditorOnlineWindow, NewNotificationsShowTheBellOnTheFirstTab)
{
    writeLocalData ("2025.1");
    server.serve ("version.txt", "2025.1");
    server.serve ("feed.xml", R"(<Notifications><Entry ID="1" Link="https://example.org/">News</Entry></Notifications>)");
    open (server.base());

    auto* bell = processor->notificationSystem.get();
    ASSERT_TRUE (pumpUntil ([&] { return bell->isShowing(); }, 30000));
    EXPECT_EQ (bell->getParentComponent(), editor->pluginUI->tabbedComponent->getTabContentComponent (0));
    EXPECT_EQ (bell->getBounds(), juce::Rectangle<int> (10, 90, 32, 32));
    EXPECT_TRUE (bell->getMenu().isVisible());
}
