/*
 * The tests drive the editor from the processor's side, checking parameter changes, the "UpdateUI"
 * and "ProgramChanged" action messages, a closed and reopened editor, the timed refreshAnimations
 * step, and many open-and-close rounds. They check what the controls, the logo and the velocity
 * markers show, and that showing a value never sends it back through onValueChanged.
 */
#include "EditorTestSupport.h"
#include "ZanVelocityCurveEditor.h"
#include "CZanLogo.h"

using namespace EditorTest;

using EditorMessagesWindow = OpenEditor;

TEST_F (EditorMessagesWindow, ParameterUpdatesShowOnTheirControlsWithoutComingBack)
{
    auto& ui = *editor->pluginUI;
    int reports = 0;
    // This counts every change the UI reports. It must still be 0 at the end, so shown updates are
    // not echoed back to the processor.
    ui.onValueChanged = [&] (const juce::String&, const juce::String&, double) { ++reports; };

    setParameter ("sld_Volume", 0.7f);
    setParameter ("cmb_PianoType", 0.5f);
    pump();
    EXPECT_NEAR (ui.getSlider ("sld_Volume")->getValue(), 0.7, 1e-3);
    EXPECT_EQ (box ("cmb_PianoType", "panel_main")->getSelectedId(), 2); // 0.5 x 2 + 0 + 1

    // Messages that are not exact, or name no parameter, change nothing.
    processor->getParameters()[parameterIndex ("sld_Volume")]->setValue (0.2f);
    for (const auto* message : { "updateparameter=0", "UpdateParameter=99", "UpdateParameter=-1", "Nonsense" })
    {
        editor->actionListenerCallback (message);
        EXPECT_NEAR (ui.getSlider ("sld_Volume")->getValue(), 0.7, 1e-3) << message;
    }

    // "UpdateUI" shows every parameter as it is now.
    editor->actionListenerCallback ("UpdateUI");
    EXPECT_NEAR (ui.getSlider ("sld_Volume")->getValue(), 0.2, 1e-3);
    EXPECT_EQ (reports, 0);
}

TEST_F (EditorMessagesWindow, ProgramChangesSelectTheProgramOrShowEmptyProgram)
{
    auto* list = editor->programList;
    ASSERT_NE (list, nullptr);
    ASSERT_GE (processor->getNumPrograms(), 3);
    EXPECT_EQ (list->getNumItems(), processor->getNumPrograms());

    processor->setCurrentProgram (2);
    pump();
    EXPECT_EQ (list->getSelectedId(), 3);
    EXPECT_EQ (list->getShownText(), processor->getProgramName (2));

    // The index is set one past the last program, so no program is current. The list shows "Empty
    // Program" and keeps its last selected ID, 3.
    processor->programManager->currentProgramIndex = processor->getNumPrograms();
    editor->actionListenerCallback ("ProgramChanged");
    EXPECT_EQ (list->getShownText(), "Empty Program");
    EXPECT_EQ (list->getSelectedId(), 3);
}

TEST_F (EditorMessagesWindow, TheOpenEditorIsTheOnlyListenerAndAReopenedOneShowsTheState)
{
    setParameter ("sld_Volume", 0.3f);
    processor->SetGlobalOption ("GlobalTuning", "13");
    // The first editor is destroyed and pumped away before the new one is made, so the new one has
    // to read the state from the processor.
    editor.reset();
    pump();

    editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
    pump();
    EXPECT_NEAR (editor->pluginUI->getSlider ("sld_Volume")->getValue(), 0.3, 1e-3);
    EXPECT_EQ (box ("cmb_GlobalTuning", "panel_settings")->getSelectedId(), 13);

    setParameter ("sld_Volume", 0.9f);
    pump();
    EXPECT_NEAR (editor->pluginUI->getSlider ("sld_Volume")->getValue(), 0.9, 1e-3);
}

TEST_F (EditorMessagesWindow, RefreshTurnsTheLogoWithTheLevelAndFadesMarkersOnlyWhileTheCurveShows)
{
    struct Case { float level; juce::uint32 colour; };
    for (auto c : { Case { 0.0f, 0xff595959 }, Case { 1.0f, 0xffff5980 } })
    {
        processor->displayValues.peakLevel = c.level;
        // A zero last refresh time keeps the call from being skipped as too soon after the
        // previous one.
        editor->lastRefreshTime = 0.0;
        editor->refreshAnimations();
        EXPECT_EQ (editor->logo->colour.getARGB(), c.colour) << c.level;
        EXPECT_FLOAT_EQ (editor->logo->rotationStep, c.level * 0.05f);
    }

    // A second refresh within a third of a frame does nothing. Whether two calls come that close depends on the
    // machine, so the check counts only a pair that surely did, on the editor's own clock; a busy machine that
    // parted them further gets another try.
    bool checked = false;
    for (int attempt = 0; attempt < 1000 && ! checked; ++attempt)
    {
        processor->displayValues.peakLevel = 1.0f;
        editor->lastRefreshTime = 0.0;
        editor->refreshAnimations();
        const double first = editor->lastRefreshTime;
        processor->displayValues.peakLevel = 0.5f;
        editor->refreshAnimations();
        // The second refresh surely came within the interval only if the time now, minus the first
        // refresh time, is below refreshIntervalMs.
        if (juce::Time::getMillisecondCounterHiRes() - first < PluginProjectAudioProcessorEditor::refreshIntervalMs)
        {
            checked = true;
            // The step is still 0.05 from level 1, because the second call ignored level 0.5 and
            // left lastRefreshTime as it was.
            EXPECT_FLOAT_EQ (editor->logo->rotationStep, 0.05f);
            EXPECT_EQ (editor->lastRefreshTime, first);
        }
    }
    EXPECT_TRUE (checked) << "no two refreshes ever came within a third of a frame";

    auto& curve = *processor->velocityCurveEditor;
    // Marker 100 is set to full. It can only fade when the curve page is shown and the editor is
    // on the desktop, and each of the next three refreshes tests one side of that condition.
    curve.velocityMarkers[100] = 1.0f;
    editor->lastRefreshTime = 0.0;
    editor->refreshAnimations();
    EXPECT_EQ (curve.velocityMarkers[100].load(), 1.0f) << "the curve page is not shown";

    editor->pluginUI->setCurrentTabByID ("panel_velocitycurve");
    editor->removeFromDesktop();
    editor->lastRefreshTime = 0.0;
    editor->refreshAnimations();
    EXPECT_EQ (curve.velocityMarkers[100].load(), 1.0f) << "the editor is in no window";

    editor->addToDesktop (0);
    editor->lastRefreshTime = 0.0;
    editor->refreshAnimations();
    EXPECT_LT (curve.velocityMarkers[100].load(), 1.0f);
}

TEST (EditorLifetimeWindow, OpensAndClosesRepeatedlyWithEverythingOpen)
{
    // No fixture is used here. The scratch home is made before the processor, so the processor's
    // data goes into the scratch home.
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditor());
        auto& editor = dynamic_cast<PluginProjectAudioProcessorEditor&> (*opened);
        EditorTest::showOnScreen (editor);
        // Every fifth round leaves something else open at close: a dialog, a text entry, the about
        // screen or a value bubble. The fifth round opens nothing.
        switch (round % 5)
        {
            case 0: editor.handleUiEvent ({}, "cmb_FileMenu", 2.0); break;  // a dialog
            case 1: editor.handleUiEvent ({}, "btn_Write", 0.0); break;     // a text entry
            case 2: editor.ShowAboutScreen(); break;
            case 3: editor.handleUiEvent ({}, "sld_Volume", 0.5); break;    // a value bubble
            default: break;
        }
        processor.setCurrentProgram (round % 3);
        // A program change and a parameter change are queued while the editor is still open. The
        // editor is then closed before they are delivered.
        processor.getParameters()[0]->setValueNotifyingHost (0.5f);
        opened.reset();
        EditorTest::pump (5);
    }
    // Nobody listens any more: a change now reaches no closed editor.
    processor.getParameters()[0]->setValueNotifyingHost (0.25f);
    processor.setCurrentProgram (1);
    // pump(50) delivers everything still queued after the last editor has gone.
    EditorTest::pump (50);
}
