// The editor's UI-event dispatcher and the program list with its functions.

#include "PluginEditor.h"
#include "PluginUI.h"
#include "ZanProgramManager.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "ZanHtmlTextEdit.h"
#include "MobileStyleTextEditor.h"

namespace
{
// Both the program save and the program delete report a bank write failure with this same title
// and text.
constexpr const char* bankFileErrorTitle = "ERROR!";
constexpr const char* bankFileErrorText = "There was an error trying to save the Program Bank file.";
} // namespace

// Fixed control IDs are tested first, then the ID families by prefix; whatever matches nothing
// here is treated as a parameter control. Each match returns at once, so the order of the tests
// decides which handler an ID reaches. The UI code argument is not used.
void PluginProjectAudioProcessorEditor::handleUiEvent (const juce::String&, const juce::String& controlId, double value)
{
    // Without the built UI there are no panels to search and no parent for a text-entry panel.
    if (pluginUI == nullptr)
        return;

    if (controlId == "btn_Settings")
        return showTab ("SETTINGS");
    if (controlId == "btn_Settings_close")
        return pluginUI->tabbedComponent->setCurrentTabIndex (0);
    if (controlId.startsWith ("btn_Help"))
        return handleHelpButton (controlId);

    struct OptionControl { const char* controlId; const char* key; };
    // These four controls change global options, not parameters: the control's value is stored as
    // a string under the option's key.
    for (const auto& option : { OptionControl { "cmb_GlobalTuning", "GlobalTuning" },
                                OptionControl { "cmb_MidiChannel", "MidiChannel" },
                                OptionControl { "btn_ReceiveMidiPC", "ReceiveMidiPC" },
                                OptionControl { "btn_ReceiveMidiCC", "ReceiveMidiCC" } })
        if (controlId == option.controlId)
            return audioProcessor.SetGlobalOption (option.key, juce::String (value));

    // Only these four suffixes reach the curve handler; any other ID with this prefix falls
    // through to the parameter path at the end.
    if (controlId.startsWith ("btn_VelocityCurve")
        && (controlId.endsWith ("Open") || controlId.endsWith ("Close") || controlId.endsWith ("Add")
            || controlId.endsWith ("Del")))
        return handleVelocityCurveButton (controlId);

    if (controlId == "cmb_SelectVelocityCurve")
    {
        // The item at selected ID minus one is the curve's name, because the list's IDs are
        // 1-based positions, factory curves first and user curves after.
        if (auto* panel = findPanel ("panel_velocitycurve"))
            if (auto* list = dynamic_cast<ZanCustomComboBox*> (pluginUI->getChildComponentByID (controlId, panel, 0)))
                audioProcessor.LoadCurve (list->getItemText (list->getSelectedId() - 1));
        return;
    }

    if (controlId == "btn_Prev")
    {
        const int current = audioProcessor.getCurrentProgram();
        // Stepping stops at the first program and does not wrap around.
        if (current > 0)
            audioProcessor.setCurrentProgram (current - 1);
        return;
    }

    if (controlId == "btn_Next")
    {
        const int current = audioProcessor.getCurrentProgram();
        // Stepping stops at the last program: with 10 programs and current 9, the test 10 < 10
        // fails and nothing changes.
        if (current + 1 < audioProcessor.programManager->getNumPrograms())
            audioProcessor.setCurrentProgram (current + 1);
        return;
    }

    if (controlId == "btn_Write")
    {
        // Program names have a 32-character maximum.
        auto& entry = openTextEntry (32, {}, 0xf02a2a2a);
        entry.setExtraText ("Keep the same name to overwrite the current Program. Type a different name to create a new Program.");
        entry.onTextConfirmed = [this] (const juce::String& name) { SaveProgramAs (name); };
        // The field starts with the shown program's name, so confirming it unchanged overwrites
        // that program, as the extra text tells the player.
        entry.ShowHide (true, "Save Program as:", programList != nullptr ? programList->getShownText() : juce::String(), 480, 36);
        return;
    }

    // Combo item IDs start at 1 and program indices at 0, so item ID 1 recalls program 0.
    if (controlId == "cmb_SelectProgram")
        return audioProcessor.setCurrentProgram ((int) value - 1);

    if (controlId == "cmb_FileMenu")
        return handleFileMenu ((int) value);

    if (controlId == "btn_DownloadSamples")
        return DownloadDataFile();

    // Any other control is taken as a parameter; IDs with no parameter are dropped there.
    setParameterFromControl (controlId, value);
}

void PluginProjectAudioProcessorEditor::setParameterFromControl (const juce::String& controlId, double value)
{
    const int index = PluginProject::getParameterIndexFromID (controlId);
    // The index must be known and also within the processor's parameter count before the table row
    // and the parameter are used.
    if (index < 0 || ! juce::isPositiveAndBelow (index, audioProcessor.getParameters().size()))
        return;

    // A combo reports its 1-based item ID, and the choice value is 0-based: item ID 3 becomes
    // value 2.
    if (controlId.startsWith ("cmb"))
        value -= 1.0;

    const auto& row = PluginProject::Parameters[index];
    // Maps the value into 0..1 from the table row's range: with Min 0, Max 4 and value 2 this
    // gives 0.5.
    const float normalised = ((float) value - row.Min) / (row.Max - row.Min);
    audioProcessor.getParameters()[index]->setValueNotifyingHost (normalised);
    audioProcessor.FinishPianoTypeChange(); // a chosen model is loaded before the editor goes on
    ShowBubbleForParameter (controlId, value);
}

MobileStyleTextEditor& PluginProjectAudioProcessorEditor::openTextEntry (int maxLength, const juce::String& allowed,
                                                                         juce::uint32 colour)
{
    // Replacing the pointer destroys any previous panel, so at most one entry panel exists. It is
    // added hidden and covers the whole UI until the caller's ShowHide shows it.
    textEntry = std::make_unique<MobileStyleTextEditor> (maxLength, allowed);
    textEntry->setBounds (0, 0, pluginUI->getWidth(), pluginUI->getHeight());
    textEntry->setColour (juce::Label::backgroundColourId, juce::Colour (colour));
    pluginUI->addChildComponent (*textEntry);
    return *textEntry;
}

void PluginProjectAudioProcessorEditor::handleHelpButton (const juce::String& controlId)
{
    // The view is null when the UI description has none, so every branch that uses it checks
    // first.
    auto* view = helpBrowser.htmlView;

    if (controlId.endsWith ("close"))
        return showTab ("MAIN");

    if (controlId.endsWith ("search"))
    {
        auto& entry = openTextEntry (0, {}, 0xf02a2a2a);
        // The view is read again when the text is confirmed, instead of using the pointer held
        // when the panel opened.
        entry.onTextConfirmed = [this] (const juce::String& text) {
            if (helpBrowser.htmlView != nullptr)
                helpBrowser.htmlView->searchAndHighlight (text);
        };
        entry.ShowHide (true, "Search in this page: ", view != nullptr ? view->lastSearchText : juce::String(), 560, 36);
        return;
    }

    if (controlId.endsWith ("next"))
    {
        // Repeats the last search text in the same view.
        if (view != nullptr)
            view->searchAndHighlight (view->lastSearchText);
        return;
    }

    if (controlId.endsWith ("back"))
        return helpBrowser.Back();

    // Any other help button ID opens the help tab.
    showTab ("HELP");
}

void PluginProjectAudioProcessorEditor::handleFileMenu (int itemId)
{
    // Items 2 and 3 only open a confirmation; the work runs in the callback with the player's
    // answer. Unlisted item IDs do nothing.
    switch (itemId)
    {
        case 1:
            audioProcessor.programManager->RecallInitializedProgram();
            // As after a parameter change, a chosen model is loaded before the editor goes on.
            audioProcessor.FinishPianoTypeChange();
            break;
        case 2:
            dialogWindow->Open (3, "DELETE PROGRAM?", "Are you sure you want to delete the selected Program?",
                                [this] (bool ok) { DeleteCurrentProgram (ok); });
            break;
        case 3:
            dialogWindow->Open (3, "RESTORE FACTORY BANK?",
                                "Do you wish to delete all current Programs and restore the Factory Bank?",
                                [this] (bool ok) { RestoreFactoryBank (ok); });
            break;
        case 10:
            showTab ("HELP");
            break;
        case 11:
            ShowAboutScreen();
            break;
        default:
            break;
    }
}

void PluginProjectAudioProcessorEditor::recallValidProgram (int index)
{
    // Clamps into the bank: with 5 programs, index 5 (the deleted last one) recalls 4. An empty
    // bank recalls nothing.
    const int count = audioProcessor.programManager->getNumPrograms();
    if (count > 0)
        audioProcessor.setCurrentProgram (juce::jlimit (0, count - 1, index));
}

void PluginProjectAudioProcessorEditor::SaveProgramAs (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // The manager answers with the index of the program it wrote, so saving under another program's name shows
    // (and recalls) that program, and a following save cannot write over a neighbour.
    const int index = audioProcessor.programManager->SaveProgram (name);
    // The list is refilled even when the write failed, so it always shows the bank as it now
    // stands.
    FillProgramLists();

    // A negative index means the manager wrote no program.
    if (index >= 0)
        audioProcessor.setCurrentProgram (index);
    else
        dialogWindow->Open (2, bankFileErrorTitle, bankFileErrorText, {});
}

void PluginProjectAudioProcessorEditor::DeleteCurrentProgram (bool confirmed)
{
    if (! confirmed)
        return;

    auto& manager = *audioProcessor.programManager;
    // The index is read before deleting so that the program which moves into its place can be
    // recalled.
    const int current = manager.currentProgramIndex.load();
    // The error path is taken only when the delete returned false and the last write failed; an
    // index out of range, or a false return without a failed write, goes on to refill and recall.
    if (juce::isPositiveAndBelow (current, manager.getNumPrograms()) && ! manager.DeleteProgramAtIndex (current)
        && manager.didLastWriteFail())
    {
        // The program is still in the bank (its lock held elsewhere, a failed write): the error says so, and the
        // values being played are not replaced by a recall.
        FillProgramLists();
        dialogWindow->Open (2, bankFileErrorTitle, bankFileErrorText, {});
        return;
    }

    FillProgramLists();

    // The parameters must match the program the list shows: recall the program that took the deleted one's
    // place (or the new last one), so a following save never writes the deleted values over a neighbour.
    recallValidProgram (current);
}

void PluginProjectAudioProcessorEditor::RestoreFactoryBank (bool confirmed)
{
    if (! confirmed)
        return;

    // After the reload, program 0 is recalled so the parameters match a program that exists.
    audioProcessor.programManager->ReloadFactoryBank();
    FillProgramLists();
    audioProcessor.setCurrentProgram (0);
}

void PluginProjectAudioProcessorEditor::FillProgramLists()
{
    if (programList == nullptr)
        return;

    juce::Array<ZanProgramManager::ProgramStruct> programs;
    {
        auto& manager = *audioProcessor.programManager;
        const juce::ScopedLock sl (manager.getLock());
        // The programs are copied under the manager's lock, and the combo is filled from the copy
        // after the lock is released.
        programs = manager.programs;
    }
    // An empty bank leaves the list as it was.
    if (programs.isEmpty())
        return;

    programList->Hide();
    programList->clear();
    for (int k = 0; k < programs.size(); ++k)
    {
        const auto& program = programs.getReference (k);
        // Item IDs are the index plus one, matching the mapping used when cmb_SelectProgram is
        // chosen; favourites get a coloured item.
        programList->addItem (program.Name, k + 1,
                              program.Favorite ? juce::Colour (0xfffdfb30) : juce::Colours::transparentBlack);
    }

    // The action message is delivered asynchronously, so the current program is selected on a
    // later message-loop turn, not here.
    sendActionMessage ("ProgramChanged");
}
