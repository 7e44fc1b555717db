// The server's answer that a newer data version exists can come at any moment. A question on screen keeps its place
// until it is answered, so that a click meant for it never lands on the offer; the offer follows once the question
// has gone (after the next one, when the answer asks another), and only once. The editors here are not put on the
// screen: their dialogs open and answer without a window.

#include "EditorTestSupport.h"

using namespace EditorTest;

namespace
{
const juce::String offerTitle ("Download new data files?");

struct LateUpdateOffer : ::testing::Test
{
    LateUpdateOffer()
    {
        open();
        // Without data files the editor first asks whether to download them; that question is not the subject.
        dialog().Close();
        pump();
    }

    ~LateUpdateOffer() override
    {
        editor.reset();
        pump();
        processor.reset();
    }

    void open()
    {
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        pump();
    }

    ZanDialogWindow& dialog() { return *editor->dialogWindow; }

    /** What the version check posts when the server has a newer version, delivered at once. */
    void offerArrives()
    {
        editor->sendActionMessage ("AlertDownloadDataUpdate");
        pump();
    }

    /** A press held still on one of the dialog's buttons for a second, then let go, as a user answers. */
    void answer (bool ok)
    {
        juce::Component& button = ok ? *dialog().okButton : *dialog().cancelButton;
        const juce::Point<float> at (20.0f, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (bool held)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &button, &button, now, at, now - juce::RelativeTime::seconds (1.0), 1,
                                     held);
        };
        button.mouseDown (event (false));
        button.mouseUp (event (true));
        pump();
    }

    bool shows (const juce::String& title) { return dialog().isVisible() && dialog().title == title; }

    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor = std::make_unique<PluginProjectAudioProcessor>();
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};
} // namespace

TEST_F (LateUpdateOffer, WaitsForTheOpenQuestionToBeAnsweredThenShowsOnce)
{
    const int programs = processor->getNumPrograms();
    editor->handleUiEvent ({}, "cmb_FileMenu", 2.0);
    ASSERT_TRUE (shows ("DELETE PROGRAM?"));

    // Twice: a late answer after the fetch's own time-out may bring the news a second time.
    offerArrives();
    offerArrives();
    EXPECT_TRUE (shows ("DELETE PROGRAM?")) << "the question was replaced before it was answered";
    EXPECT_EQ (dialog().text, "Are you sure you want to delete the selected Program?");

    answer (true);
    EXPECT_EQ (processor->getNumPrograms(), programs - 1) << "OK reached the question it was meant for";
    EXPECT_TRUE (shows (offerTitle)) << "the offer did not follow the answer";

    // The offer's own answer ends it: it does not come a second time.
    answer (false);
    EXPECT_FALSE (dialog().isVisible()) << dialog().title;

    // With nothing on the screen the offer shows at once; a second one while it shows adds nothing.
    offerArrives();
    EXPECT_TRUE (shows (offerTitle));
    offerArrives();
    answer (false);
    EXPECT_FALSE (dialog().isVisible()) << dialog().title;
}

TEST_F (LateUpdateOffer, WaitsAlsoForTheQuestionThatTheAnswerAsks)
{
    // OK on the download question asks to confirm the download: the offer waits for that one too.
    editor->actionListenerCallback ("AlertDownload");
    ASSERT_TRUE (shows ("Download data files?"));
    offerArrives();

    answer (true);
    EXPECT_TRUE (shows ("DOWNLOAD DATA FILE"));
    answer (false);
    EXPECT_TRUE (shows (offerTitle));

    // A question closed by its owner, not answered, lets the offer in as well.
    answer (false);
    editor->handleUiEvent ({}, "cmb_FileMenu", 3.0);
    offerArrives();
    EXPECT_TRUE (shows ("RESTORE FACTORY BANK?"));
    editor->actionListenerCallback ("CloseDialog");
    pump();
    EXPECT_TRUE (shows (offerTitle));
}

TEST_F (LateUpdateOffer, AnOfferStillWaitingWhenTheEditorClosesIsDropped)
{
    editor->handleUiEvent ({}, "cmb_FileMenu", 2.0);
    offerArrives();
    ASSERT_TRUE (shows ("DELETE PROGRAM?"));

    editor.reset();
    pump();
    open();
    // The new editor asks its own start-up question, and nothing else comes after it.
    EXPECT_TRUE (shows ("Download data files?"));
    answer (false);
    EXPECT_FALSE (dialog().isVisible()) << dialog().title;
}
