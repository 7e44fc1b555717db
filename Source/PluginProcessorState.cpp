// The host's view of programs (select, name, rename) and the host state saved in the host's project.

#include "PluginProcessor.h"
#include "ParameterMessageRelay.h"
#include "ProgramBankSnapshot.h"
#include "ZanProgramManager.h"

#include <cmath>

namespace
{
constexpr const char* programsNotLoaded = "PROGRAMS NOT LOADED!";
constexpr const char* emptyProgram = "Empty Program";
} // namespace

int PluginProjectAudioProcessor::getNumPrograms()
{
    if (wrapperType == wrapperType_VST3)
        return 1;

    return programManager != nullptr ? programManager->getNumPrograms() : 0;
}

int PluginProjectAudioProcessor::getCurrentProgram()
{
    return programManager != nullptr ? programManager->currentProgramIndex.load() : -1;
}

void PluginProjectAudioProcessor::setCurrentProgram (int index)
{
    if (programManager == nullptr)
        return;

    if (! callerMayBlock() && programSnapshot != nullptr)
    {
        // A host thread or the render: no file, no lock, no message here. The guard after a restored host
        // state holds for the host's own selections, not for MIDI program changes, which are part of the music.
        if (midiRecallThread.load() != std::this_thread::get_id())
        {
            const auto now = juce::Time::currentTimeMillis();
            if (now - programManager->lastRecallTime.load() < ZanProgramManager::recallGuardMs)
            {
                programManager->lastRecallTime.store (now);
                return;
            }
        }
        recallProgramFromMemory (index);
        return;
    }

    // A host's program selection off its rendering threads leaves the model the program chose loaded, waited
    // for once out of the recall and the framework's notifications.
    const HostControlCall hostCall;
    const bool recalled = programManager->RecallProgramAtIndex (index);
    FinishPianoTypeChange();
    if (! recalled)
        return;

    sendActionMessage ("ProgramChanged");
    updateHostDisplay();
}

bool PluginProjectAudioProcessor::recallProgramFromMemory (int index) noexcept
{
    if (programManager == nullptr || programSnapshot == nullptr)
        return false;

    ProgramBankSnapshot::Program program;
    if (! programSnapshot->read (index, program))
        return false;

    // The same order and the same values as a recall from the file: every stored parameter in table order.
    for (int i = 0; i < PluginProject::numParameters; ++i)
        if ((program.stored & (std::uint64_t { 1 } << i)) != 0)
            setParameterWithoutPosting (i, program.values[i]);

    programManager->currentProgramIndex.store (index);
    if (parameterMessages != nullptr)
        parameterMessages->markProgramChanged();
    return true;
}

void PluginProjectAudioProcessor::refreshProgramSnapshot()
{
    if (programManager != nullptr && programSnapshot != nullptr)
        programSnapshot->refresh (*programManager);
}

const juce::String PluginProjectAudioProcessor::getProgramName (int index)
{
    const int count = programManager != nullptr ? programManager->getNumPrograms() : 0;
    if (count == 0)
        return programsNotLoaded;
    if (index >= count)
        return emptyProgram;

    return programManager->getProgramName (index);
}

void PluginProjectAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    // Only a program of the bank is renamed; an index outside it (the host's current index before any recall,
    // or after deletions) names none and must not rename the program with ID 0.
    if (programManager != nullptr)
        programManager->RenameProgramAtIndex (index, newName);
}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (programManager == nullptr)
        return;

    juce::XmlElement root (programManager->productName);
    auto* program = root.createNewChildElement ("Program");

    {
        const juce::ScopedLock sl (programManager->getLock());
        const int count = programManager->programs.size();
        const int current = programManager->currentProgramIndex.load();

        juce::String name;
        if (count == 0)
            name = programsNotLoaded;
        else if (juce::isPositiveAndBelow (current, count))
            name = programManager->programs.getReference (current).Name;

        program->setAttribute ("ID", "0");
        program->setAttribute ("Name", name);
        program->setAttribute ("Description", juce::String());
        program->setAttribute ("Favorite", "0");
        program->setAttribute ("ProgramChange", "-1");
        program->setAttribute ("ProgramIndex", current);
    }

    for (auto* parameter : programManager->parameters)
    {
        const auto id = ZanProgramManager::parameterIdOf (*parameter);
        auto* stored = program->createNewChildElement ("Parameter");
        stored->setAttribute ("ID", id);
        stored->setAttribute ("Name", parameter->getName (9999));
        stored->setAttribute ("Value", (double) parameter->getValue());

        for (const auto& textParameter : programManager->nameListParameters)
        {
            if (textParameter.ID == id && textParameter.getValueString != nullptr)
            {
                stored->setAttribute ("ValueString", textParameter.getValueString());
                stored->setAttribute ("Value", "-1");
            }
        }
    }

    copyXmlToBinary (root, destData);
}

void PluginProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const HostControlCall hostCall;
    const auto root = getXmlFromBinary (data, sizeInBytes);
    if (root == nullptr || programManager == nullptr)
        return;

    // A program selection that the host sends right after restoring its project must not overwrite the values.
    programManager->restartRecallGuard();

    if (! root->getTagName().equalsIgnoreCase (programManager->productName))
        return;

    const juce::XmlElement* program = nullptr;
    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("Program"))
        {
            program = child;
            break;
        }
    }

    if (program == nullptr)
        return;

    programManager->setCurrentProgramIndexWithoutRecall (program->getIntAttribute ("ProgramIndex", 0));

    for (auto* parameter : programManager->parameters)
    {
        const auto id = ZanProgramManager::parameterIdOf (*parameter);

        for (auto* stored : program->getChildIterator())
        {
            if (stored->getStringAttribute ("ID") != id)
                continue;

            // A value from outside is bounded before it reaches the sound: negative means "not stored as a
            // number", non-finite is ignored, and anything above the range is limited to it.
            const double value = stored->getDoubleAttribute ("Value", 0.0);
            if (std::isfinite (value) && value >= 0.0)
                parameter->setValueNotifyingHost ((float) juce::jmin (value, 1.0));

            for (const auto& textParameter : programManager->nameListParameters)
                if (textParameter.ID == id && textParameter.setValueString != nullptr)
                    textParameter.setValueString (stored->getStringAttribute ("ValueString"));
        }
    }

    FinishPianoTypeChange();
    if (program->getStringAttribute ("Name").isNotEmpty())
        sendActionMessage ("ProgramChanged");
}
