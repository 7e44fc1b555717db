// The velocity-curve list, its snapshot on the settings page, and saving and deleting user curves.

#include "PluginEditor.h"
#include "PluginUI.h"
#include "ZanVelocityCurveEditor.h"
#include "ZanSubPresets.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "ZanSquareButton2.h"
#include "MobileStyleTextEditor.h"
#include "VelocityCurveFile.h"

namespace
{
constexpr const char* curveFileErrorTitle = "ERROR!";
constexpr const char* curveFileErrorText = "There was an error trying to save the Velocity Curves file.";

juce::File curveFileOf (PluginProjectAudioProcessor& processor)
{
    return juce::File (processor.subPresets->getCurveFilePath());
}
} // namespace

void PluginProjectAudioProcessorEditor::FillVelocityCurvePresetList()
{
    auto* panel = findPanel ("panel_velocitycurve");
    auto* list = panel != nullptr
                     ? dynamic_cast<ZanCustomComboBox*> (pluginUI->getChildComponentByID ("cmb_SelectVelocityCurve", panel, 0))
                     : nullptr;
    if (list == nullptr)
        return;

    list->clear();

    const auto& factoryNames = audioProcessor.velocityCurveEditor->factoryCurveNames;
    for (int i = 0; i < factoryNames.size(); ++i)
        list->addItem (factoryNames[i], i + 1, juce::Colour (0xffbaf4ff));

    const auto userNames = VelocityCurveFile (curveFileOf (audioProcessor)).getCurveNames();
    for (int i = 0; i < userNames.size(); ++i)
        list->addItem (userNames[i], factoryNames.size() + i + 1, juce::Colours::transparentBlack);

    const auto current = audioProcessor.GetGlobalOption ("VelocityCurve", "Linear");
    for (int i = 0; i < list->getNumItems(); ++i)
        if (list->getItemText (i) == current)
            list->setSelectedId (i + 1, juce::dontSendNotification);
    list->repaint();
}

void PluginProjectAudioProcessorEditor::MakeVelocityCurveButtonSnapshot()
{
    auto* settings = findPanel ("panel_settings");
    if (settings == nullptr)
        return;

    // The picture shows the curve alone: no played-velocity markers, and no ring or readout of a point the mouse
    // last hovered (the curve page may have been left without the mouse ever leaving the curve).
    auto& curve = *audioProcessor.velocityCurveEditor;
    curve.clearMarkers();
    curve.clearHover();

    if (curve.getWidth() <= 0 || curve.getHeight() <= 0)
        return;

    juce::Image picture (juce::Image::ARGB, curve.getWidth(), curve.getHeight(), true);
    {
        juce::Graphics g (picture);
        curve.paintEntireComponent (g, false);
    }

    if (auto* button = dynamic_cast<ZanSquareButton2*> (pluginUI->getChildComponentByID ("btn_VelocityCurve_Open", settings, 0)))
    {
        button->buttonImage = picture;
        button->buttonImageOpacity = 1.0f;
        button->buttonImageWidth = 0;
        button->buttonImageHeight = 0;
        button->repaint();
    }
}

void PluginProjectAudioProcessorEditor::handleVelocityCurveButton (const juce::String& controlId)
{
    if (controlId.endsWith ("Open"))
        return pluginUI->setCurrentTabByID ("panel_velocitycurve");

    if (controlId.endsWith ("Close"))
    {
        MakeVelocityCurveButtonSnapshot();
        return pluginUI->setCurrentTabByID ("panel_settings");
    }

    if (controlId.endsWith ("Add"))
    {
        auto& entry = openTextEntry (0, {}, 0xf0242420);
        entry.onTextConfirmed = [this] (const juce::String& name) { SaveVelocityCurveAs (name); };
        entry.ShowHide (true, "Save Velocity Curve as: ", audioProcessor.GetGlobalOption ("VelocityCurve", "My keyboard"),
                        560, 36);
        return;
    }

    // Delete
    auto* panel = findPanel ("panel_velocitycurve");
    auto* list = panel != nullptr
                     ? dynamic_cast<ZanCustomComboBox*> (pluginUI->getChildComponentByID ("cmb_SelectVelocityCurve", panel, 0))
                     : nullptr;
    const int factoryCount = audioProcessor.velocityCurveEditor->factoryCurveNames.size();
    if (list != nullptr && list->getSelectedId() > factoryCount)
    {
        const auto name = list->getItemText (list->getSelectedId() - 1);
        dialogWindow->Open (3, "ARE YOU SURE?", "Delete this curve from the list?",
                            [this, name] (bool ok) { DeleteVelocityCurve (name, ok); });
    }
    else
    {
        dialogWindow->Open (1, "ERROR", "Factory curves can't be deleted.", {});
    }
}

void PluginProjectAudioProcessorEditor::SaveVelocityCurveAs (const juce::String& name)
{
    if (name.isEmpty())
        return;

    auto& curve = *audioProcessor.velocityCurveEditor;
    if (curve.factoryCurveNames.contains (name))
    {
        dialogWindow->Open (1, "ERROR", "You can't overwrite a factory curve. Please type a different name.", {});
        return;
    }

    // A curve that was not written must not become the current curve's name: the next start would look for it in
    // the file and find nothing.
    if (! VelocityCurveFile (curveFileOf (audioProcessor)).saveCurve (name, curve.curvePoints))
    {
        dialogWindow->Open (2, curveFileErrorTitle, curveFileErrorText, {});
        return;
    }

    audioProcessor.SetGlobalOption ("VelocityCurve", name);
    FillVelocityCurvePresetList();
}

void PluginProjectAudioProcessorEditor::DeleteVelocityCurve (const juce::String& name, bool confirmed)
{
    if (! confirmed)
        return;

    // A curve that is still in the file (its lock held elsewhere, a failed write) is not deleted: the error says so,
    // and the points being played stay instead of giving way to the linear curve.
    if (! VelocityCurveFile (curveFileOf (audioProcessor)).deleteCurve (name))
    {
        dialogWindow->Open (2, curveFileErrorTitle, curveFileErrorText, {});
        return;
    }

    audioProcessor.LoadCurve ("Linear");
    FillVelocityCurvePresetList();
}
