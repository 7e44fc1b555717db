/*
 * Each test gets a fresh editor from OpenEditor: a scratch home, a new processor and an editor
 * shown in a window of its own. The tests call handleUiEvent with the ID and value a control would
 * report, or call the editor's program methods directly, and then check the parameter, the tab,
 * the stored option, the dialog or the program list. Some steps post messages rather than act at
 * once, so the tests call pump() before they look at the result.
 */
#include "EditorTestSupport.h"
#include "MobileStyleTextEditor.h"
#include "ZanLongPressSlider.h"
#include "ZanAnimatedAboutScreen.h"
#include "widgets/WidgetTestHelpers.h"

#include <set>

using namespace EditorTest;

using EditorDispatchWindow = OpenEditor;

TEST_F (EditorDispatchWindow, EachControlKindSetsItsParameterAndShowsABubbleOnlyForSliders)
{
    struct Case { const char* id; double value; float normalised; const char* bubble; };
    const Case cases[] = {
        { "sld_Volume", 0.25, 0.25f, "BubbleFor=sld_Volume" },
        { "sld_DelayTime", 1.0, 1.0f, "BubbleFor=sld_DelayTime" },
        { "cmb_AmpType", 3.0, 0.4f, nullptr },     // item 3 is value 2 of 0..5
        { "cmb_PianoType", 1.0, 0.0f, nullptr },
        { "btn_PhaserToggle", 1.0, 1.0f, nullptr },
        { "btn_TremoloToggle", 0.0, 0.0f, nullptr },
    };

    for (const auto& c : cases)
    {
        // The bubble's ID is cleared before each case, so a bubble left by an earlier slider case
        // cannot pass the check for a combo box or button, where an empty ID is expected.
        editor->valueBubble->setComponentID ({});
        editor->handleUiEvent ({}, c.id, c.value);
        EXPECT_NEAR (parameter (c.id), c.normalised, 1e-3) << c.id;
        EXPECT_EQ (editor->valueBubble->getComponentID(), juce::String (c.bubble != nullptr ? c.bubble : "")) << c.id;
    }

    // Unknown IDs, and curve-button look-alikes without a known ending, do nothing.
    editor->handleUiEvent ({}, "btn_VelocityCurveStretch", 1.0);
    editor->handleUiEvent ({}, "sld_NoSuchKnob", 0.5);
    // Neither event throws or fails, so the tab name is the only sign that nothing moved. It must
    // still be the MAIN page the fixture opened on.
    EXPECT_EQ (currentTabName(), "MAIN");
}

TEST_F (EditorDispatchWindow, PageButtonsAndSettingsGoWhereTheySay)
{
    struct PageCase { const char* id; const char* tab; };
    // The cases run in order, and each one starts on the page the one before it left. Settings
    // leads to the velocity curve, closing that goes back to Settings, closing Settings goes to
    // MAIN, and Help then closes back to MAIN.
    for (auto c : { PageCase { "btn_Settings", "SETTINGS" }, PageCase { "btn_VelocityCurve_Open", "VELOCITY CURVE" },
                    PageCase { "btn_VelocityCurve_Close", "SETTINGS" }, PageCase { "btn_Settings_close", "MAIN" },
                    PageCase { "btn_Help", "HELP" }, PageCase { "btn_Help_close", "MAIN" } })
    {
        editor->handleUiEvent ({}, c.id, 0.0);
        EXPECT_EQ (currentTabName(), juce::String (c.tab)) << c.id;
    }

    struct OptionCase { const char* id; double value; const char* key; const char* stored; };
    // Options are stored as strings. Combo values are stored as given, for example 12.0 becomes
    // "12", and toggles become "0" or "1".
    for (auto c : { OptionCase { "cmb_GlobalTuning", 12.0, "GlobalTuning", "12" },
                    OptionCase { "cmb_MidiChannel", 3.0, "MidiChannel", "3" },
                    OptionCase { "btn_ReceiveMidiPC", 0.0, "ReceiveMidiPC", "0" },
                    OptionCase { "btn_ReceiveMidiCC", 1.0, "ReceiveMidiCC", "1" } })
    {
        editor->handleUiEvent ({}, c.id, c.value);
        EXPECT_EQ (processor->GetGlobalOption (c.key, "?"), juce::String (c.stored)) << c.id;
    }
    // The options also reach the processor's atomics. Channel 3 comes from cmb_MidiChannel, and
    // program change turns off because btn_ReceiveMidiPC was sent 0.
    EXPECT_EQ (processor->midiChannel.load(), 3);
    EXPECT_FALSE (processor->receiveProgramChange.load());
}

TEST_F (EditorDispatchWindow, FileMenuItems)
{
    setParameter ("sld_Volume", 0.1f);
    // Volume is first moved to 0.1, so the 0.7 afterwards can only come from the program being
    // initialised.
    editor->handleUiEvent ({}, "cmb_FileMenu", 1.0); // Initialize Program
    EXPECT_NEAR (parameter ("sld_Volume"), 0.7f, 1e-3);

    struct DialogCase { double item; const char* title; };
    // Items 2 and 3 each open the confirmation dialog, of kind 3, with their own title. Close()
    // runs between them so the second item has to open the dialog again.
    for (auto c : { DialogCase { 2.0, "DELETE PROGRAM?" }, DialogCase { 3.0, "RESTORE FACTORY BANK?" } })
    {
        editor->handleUiEvent ({}, "cmb_FileMenu", c.item);
        EXPECT_EQ (editor->dialogWindow->kind, 3);
        EXPECT_EQ (editor->dialogWindow->title, juce::String (c.title));
        EXPECT_TRUE (editor->dialogWindow->isVisible());
        editor->dialogWindow->Close();
    }

    const int before = processor->getNumPrograms();
    // Setting -1 marks the dialog. Any of the items 0, 4 or 99 that opened a dialog would
    // overwrite it, and the program count shows that none of them deleted anything.
    editor->dialogWindow->kind = -1;
    for (double nothing : { 0.0, 4.0, 99.0 })
        editor->handleUiEvent ({}, "cmb_FileMenu", nothing);
    EXPECT_EQ (editor->dialogWindow->kind, -1);
    EXPECT_EQ (processor->getNumPrograms(), before);

    // Item 10 switches to the help page, while item 11 makes the about screen and shows it.
    editor->handleUiEvent ({}, "cmb_FileMenu", 10.0);
    EXPECT_EQ (currentTabName(), "HELP");
    editor->handleUiEvent ({}, "cmb_FileMenu", 11.0);
    ASSERT_NE (editor->aboutScreen, nullptr);
    EXPECT_TRUE (editor->aboutScreen->isVisible());
}

TEST_F (EditorDispatchWindow, ProgramsStepSelectSaveDeleteAndRestoreWithoutLosingAny)
{
    // The factory names are kept for the final comparison. At least three are needed so there is a
    // middle program to delete and a step past the first.
    const auto factory = programNames();
    ASSERT_GE (factory.size(), 3);

    processor->setCurrentProgram (0);
    // Stepping does not wrap. Prev on program 0 stays at 0, and Next on the last program stays
    // there.
    editor->handleUiEvent ({}, "btn_Prev", 0.0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    editor->handleUiEvent ({}, "btn_Next", 0.0);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    // The combo value is one-based. With 3 programs, value 3 selects index 2, the last one.
    editor->handleUiEvent ({}, "cmb_SelectProgram", (double) factory.size());
    EXPECT_EQ (processor->getCurrentProgram(), factory.size() - 1);
    editor->handleUiEvent ({}, "btn_Next", 0.0);
    EXPECT_EQ (processor->getCurrentProgram(), factory.size() - 1);

    // Save under a new name: added at the end and recalled.
    editor->handleUiEvent ({}, "btn_Write", 0.0);
    ASSERT_NE (editor->textEntry, nullptr);
    // Volume is changed before the name is confirmed, so the new program is saved with 0.33.
    setParameter ("sld_Volume", 0.33f);
    editor->textEntry->onTextConfirmed ("My Sound");
    pump();
    EXPECT_EQ (programNames().size(), factory.size() + 1);
    EXPECT_EQ (processor->getCurrentProgram(), factory.size());
    EXPECT_EQ (editor->programList->getShownText(), "My Sound");

    // An empty name saves nothing.
    editor->SaveProgramAs ({});
    // No pump is needed here because nothing was added. The count stays one above the factory
    // size.
    EXPECT_EQ (programNames().size(), factory.size() + 1);

    // Saving under another program's name writes that program and shows it.
    processor->setCurrentProgram (0);
    setParameter ("sld_Volume", 0.44f);
    // The current program is 0, but the name is factory[1], so program 1 is overwritten, selected
    // and keeps the 0.44 volume.
    editor->SaveProgramAs (factory[1]);
    pump();
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (editor->programList->getShownText(), factory[1]);
    EXPECT_NEAR (parameter ("sld_Volume"), 0.44f, 1e-3);

    // Deleting a program in the middle shows and recalls the one that took its place; no other program is lost,
    // and a following save cannot write over a neighbour with the deleted values.
    const auto beforeDelete = programNames();
    processor->setCurrentProgram (1);
    // false stands for a declined confirmation and leaves every program in place.
    editor->DeleteCurrentProgram (false);
    EXPECT_EQ (programNames(), beforeDelete);
    editor->DeleteCurrentProgram (true);
    pump();
    auto expected = beforeDelete;
    expected.remove (1);
    EXPECT_EQ (programNames(), expected);
    // Index 1 now holds the program that was at index 2, and that program is recalled and shown.
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (editor->programList->getShownText(), expected[1]);

    // Deleting the last one of the list moves to the new last one.
    processor->setCurrentProgram (expected.size() - 1);
    editor->DeleteCurrentProgram (true);
    pump();
    // expected still holds the count from before this deletion, so the new last index is
    // expected.size() - 2.
    EXPECT_EQ (processor->getCurrentProgram(), expected.size() - 2);

    // The factory bank comes back on confirmation only, with the first program recalled.
    editor->RestoreFactoryBank (false);
    // A declined restore keeps the bank that is left after the two deletions.
    EXPECT_EQ (programNames().size(), expected.size() - 1);
    editor->RestoreFactoryBank (true);
    pump();
    EXPECT_EQ (programNames(), factory);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (EditorDispatchWindow, DeletingEveryProgramLeavesTheDefaultProgram)
{
    // The loop deletes program 0 until only "DEFAULT PROGRAM" remains. The guard of 100 stops the
    // test if deleting never reaches that state.
    for (int guard = 0; guard < 100 && ! (programNames().size() == 1 && programNames()[0] == "DEFAULT PROGRAM"); ++guard)
    {
        processor->setCurrentProgram (0);
        editor->DeleteCurrentProgram (true);
    }
    pump();
    EXPECT_EQ (programNames(), juce::StringArray ({ "DEFAULT PROGRAM" }));
    // Volume 0.7 shows that the remaining program holds default values.
    EXPECT_NEAR (parameter ("sld_Volume"), 0.7f, 1e-3);
    EXPECT_EQ (editor->programList->getShownText(), "DEFAULT PROGRAM");
}

TEST_F (EditorDispatchWindow, TypedValuesAreConvertedLimitedAndSentToTheHost)
{
    struct Case { const char* id; const char* typed; float normalised; };
    // Delay time maps 1..500 ms onto 0..1, so a value v becomes (v - 1) / 499. Typing 900 is
    // limited to 500, which gives 499 / 499 = 1.
    const Case cases[] = {
        { "sld_DelayTime", "900", 1.0f },   // limited to 500 ms
        { "sld_DelayTime", "", 0.0f },      // empty reads as 0, limited to 1 ms
        { "sld_EQ_Bass", "", 0.5f },        // 0 dB
        { "sld_EQ_MidFreq", "1350", 0.5f },
        { "sld_Volume", "2", 1.0f },        // no conversion: limited to the slider's range
        { "sld_Volume", "0.25", 0.25f },
    };

    for (const auto& c : cases)
    {
        auto* slider = dynamic_cast<ZanLongPressSlider*> (editor->pluginUI->getSlider (c.id));
        ASSERT_NE (slider, nullptr) << c.id;
        ASSERT_TRUE (slider->onLongPress != nullptr) << c.id;
        // A long press opens the typed entry. onTextConfirmed plays the part of the user finishing
        // the text, and pump(50) lets the asynchronous slider notice reach the parameter.
        slider->onLongPress();
        ASSERT_NE (editor->textEntry, nullptr);
        editor->textEntry->onTextConfirmed (c.typed);
        pump (50);
        EXPECT_NEAR (parameter (c.id), c.normalised, 2e-3) << c.id << " " << c.typed;
    }

    auto* volume = editor->pluginUI->getSlider ("sld_Volume");
    // Volume has no conversion: either it has no help text or it has no text-from-value function.
    EXPECT_EQ (volume->getHelpText().isEmpty() || volume->textFromValueFunction == nullptr, true);
    EXPECT_EQ (editor->pluginUI->getSlider ("sld_DelayTime")->getHelpText(), "Enter new value in ms between 1 and 500.");
}

TEST_F (EditorDispatchWindow, APressShowsTheBubbleAndAClickOnTheBubbleOpensTypedEntry)
{
    // The event names the control as both its component and its originator and is handed to
    // editor->mouseDown directly, without going through the window.
    auto pressOn = [this] (juce::Component& c) {
        editor->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), {}, juce::Time(), 1, false));
    };

    auto* delay = editor->pluginUI->getSlider ("sld_DelayTime");
    ASSERT_NE (delay, nullptr);
    pressOn (*delay);
    // The bubble is placed over the pressed slider, using its bounds in the parent.
    EXPECT_EQ (editor->bubbleTarget, delay->getBoundsInParent());
    EXPECT_EQ (editor->valueBubble->getComponentID(), "BubbleFor=sld_DelayTime");

    // A press on a choice shows no bubble and leaves the last one as it was.
    if (auto* ampType = box ("cmb_AmpType", "panel_main"))
    {
        pressOn (*ampType);
        EXPECT_EQ (editor->valueBubble->getComponentID(), "BubbleFor=sld_DelayTime");
    }

    // textEntry is cleared first, so the ASSERT_NE below proves that the press on the bubble made
    // a new entry.
    editor->textEntry.reset();
    pressOn (*editor->valueBubble);
    ASSERT_NE (editor->textEntry, nullptr);
    editor->textEntry->onTextConfirmed ("250.5");
    pump (50);
    // (250.5 - 1) / 499 comes to about 0.4990.
    EXPECT_NEAR (parameter ("sld_DelayTime"), (250.5f - 1.0f) / 499.0f, 2e-3);
}

TEST_F (EditorDispatchWindow, OneClickOnTheValueBubbleOpensOneTypedEntry)
{
    // Every text-entry panel the editor puts over the UI, by address (each new one is made before the last goes).
    struct EntryWatcher : juce::ComponentListener
    {
        explicit EntryWatcher (juce::Component& c) : ui (c) { ui.addComponentListener (this); }
        ~EntryWatcher() override { ui.removeComponentListener (this); }

        // Every MobileStyleTextEditor child found after any change of children is recorded by
        // address. The set counts one panel once, however many changes it is seen in, while a
        // second panel shows up as a second address.
        void componentChildrenChanged (juce::Component& parent) override
        {
            for (auto* child : parent.getChildren())
                if (dynamic_cast<MobileStyleTextEditor*> (child) != nullptr)
                    panels.insert (child);
        }

        juce::Component& ui;
        std::set<juce::Component*> panels;
    } watcher (*editor->pluginUI);

    // Without piano models the editor opened with the download offer, which keeps clicks from the controls.
    editor->dialogWindow->Close();

    // The clicks go through the window, as a user's do: the editor hears them through the UI's listeners.
    auto* volume = editor->pluginUI->getSlider ("sld_Volume");
    ASSERT_NE (volume, nullptr);
    // The centre of the volume slider is mapped into the editor's coordinates, so the click goes
    // through the window and hit-testing as a user's would.
    WidgetTest::realClick (*editor, editor->getLocalPoint (volume, volume->getLocalBounds().getCentre()).toFloat());
    auto& bubble = *editor->valueBubble;
    ASSERT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.getComponentID(), "BubbleFor=sld_Volume");

    WidgetTest::realClick (*editor, editor->getLocalPoint (&bubble, bubble.getLocalBounds().getCentre()).toFloat());
    // A second panel here would mean the click on the bubble opened the typed entry twice.
    EXPECT_EQ (watcher.panels.size(), 1u) << "one click, one typed entry";
    ASSERT_NE (editor->textEntry, nullptr);
    EXPECT_TRUE (editor->textEntry->isVisible());
}
