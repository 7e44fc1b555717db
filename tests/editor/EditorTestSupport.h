#pragma once

// An editor opened on a processor whose user data folder is a scratch one, and the small helpers its tests share.

#include "PluginEditor.h"
#include "PluginUI.h"
#include "PluginParameters.h"
#include "ZanProgramManager.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "processor/ScratchHome.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace EditorTest
{
/** Lets the message loop deliver what was posted (action messages, asynchronous slider notices). */
inline void pump (int milliseconds = 30)
{
    TestSupport::pump (milliseconds);
}

/** Puts an editor in a window of its own, as a host does: prompts and dialogs take the keyboard focus, which only
    a component on the screen can have. Suites that do this are named "...Window" (they take turns on the display). */
inline void showOnScreen (juce::Component& editor)
{
    editor.setVisible (true);
    editor.addToDesktop (0);
}

inline int parameterIndex (const juce::String& id) { return PluginProject::getParameterIndexFromID (id); }

struct OpenEditor : ::testing::Test
{
    OpenEditor()
    {
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (processor->createEditor()));
        showOnScreen (*editor);
        pump();
    }

    ~OpenEditor() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        pump();
        processor.reset();
    }

    float parameter (const juce::String& id) { return processor->getParameters()[parameterIndex (id)]->getValue(); }

    void setParameter (const juce::String& id, float normalised)
    {
        processor->getParameters()[parameterIndex (id)]->setValueNotifyingHost (normalised);
    }

    juce::String currentTabName() { return editor->pluginUI->tabbedComponent->getCurrentTabName(); }

    juce::StringArray programNames()
    {
        juce::StringArray names;
        auto& manager = *processor->programManager;
        const juce::ScopedLock sl (manager.getLock());
        for (const auto& p : manager.programs)
            names.add (p.Name);
        return names;
    }

    ZanCustomComboBox* box (const juce::String& id, const juce::String& panelId)
    {
        return dynamic_cast<ZanCustomComboBox*> (
            editor->pluginUI->getChildComponentByID (id, editor->pluginUI->getTabContentComponentByTabID (panelId), 0));
    }

    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor = std::make_unique<PluginProjectAudioProcessor>();
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};
} // namespace EditorTest
