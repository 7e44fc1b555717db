// The program bank and its file: first start, saves, deletes, factory restore, sharing and damaged files.

#include "PluginProcessor.h"
#include "ScratchHome.h"
#include "processor/ProcessorTestSupport.h"
#include "ZanProgramManager.h"
#include "ZanResources.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace
{
using ProcessorTest::parameterById;

juce::MemoryBlock factoryBankBytes()
{
    int size = 0;
    const char* data = ZanResources::getResource ("FactoryBank.xml", size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** Program IDs of the bank file, in document order. The tag is matched exactly, as the loader does: the
    framework's own tag lookup ignores case (and asserts on a match in another case). */
std::vector<int> idsInFile (const juce::File& file)
{
    std::vector<int> ids;
    if (auto root = juce::XmlDocument::parse (file))
        for (auto* program : root->getChildIterator())
            if (program->getTagName() == "Program")
                ids.push_back (program->getIntAttribute ("ID"));
    return ids;
}

/** A processor in a fresh user data folder; the processor's own manager works on the scratch bank file. */
class ProgramBank : public ::testing::Test
{
protected:
    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor = std::make_unique<PluginProjectAudioProcessor>();
    ZanProgramManager& manager = *processor->programManager;
    juce::File bankFile { manager.bankFilePath };

    float value (const char* id) { return parameterById (*processor, id).getValue(); }
    void setValue (const char* id, float v) { parameterById (*processor, id).setValueNotifyingHost (v); }
};
} // namespace

TEST_F (ProgramBank, FirstStartWritesFactoryBankBackupAndOptions)
{
    EXPECT_EQ (bankFile.getFullPathName(), home.userDataFolder() + "Corvala.programs");
    EXPECT_TRUE (home.userDataFile ("Corvala.globals").existsAsFile());

    const auto factory = factoryBankBytes();
    ASSERT_GT (factory.getSize(), 0u);
    EXPECT_EQ (fileBytes (bankFile), factory);

    const auto backup = juce::XmlDocument::parse (home.userDataFile ("Corvala.programs.bak"));
    ASSERT_NE (backup, nullptr);
    ASSERT_EQ (backup->getNumChildElements(), 1);
    const auto* defaultProgram = backup->getChildElement (0);
    EXPECT_EQ (defaultProgram->getStringAttribute ("Name"), "DEFAULT PROGRAM");
    EXPECT_EQ (defaultProgram->getStringAttribute ("ID"), "0");
    EXPECT_EQ (defaultProgram->getNumChildElements(), PluginProject::numParameters);

    EXPECT_EQ (processor->getNumPrograms(), 12);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // The first factory program differs from the table defaults in its reverb level, and it was recalled.
    float stored = -1.0f;
    for (const auto& row : manager.programs[0].Parameters)
        if (row.ID == "sld_ReverbLevel")
            stored = row.Value;
    EXPECT_NE (stored, PluginProject::Parameters[31].Value);
    EXPECT_NEAR (value ("sld_ReverbLevel"), stored, 1e-6);
}

TEST_F (ProgramBank, SavesNewAndExistingNames)
{
    setValue ("sld_DelayLevel", 0.75f);
    const int added = manager.SaveProgram ("My Sound");
    EXPECT_EQ (added, 12);
    EXPECT_EQ (manager.programs[12].ID, 12);
    EXPECT_EQ (manager.programs[12].Name, "My Sound");
    EXPECT_EQ (idsInFile (juce::File (bankFile.getFullPathName() + ".bak")).size(), 12u);

    // Overwriting a program that is not the current one: it keeps its ID and place, and is what gets selected.
    setValue ("sld_DelayLevel", 0.25f);
    ASSERT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (manager.SaveProgram ("Grand Hall"), 6);
    EXPECT_EQ (manager.programs.size(), 13);
    EXPECT_EQ (manager.programs[6].ID, 6);

    setValue ("sld_DelayLevel", 0.0f);
    ASSERT_TRUE (manager.RecallProgramAtIndex (12));
    EXPECT_NEAR (value ("sld_DelayLevel"), 0.75f, 1e-6);
    ASSERT_TRUE (manager.RecallProgramAtIndex (6));
    EXPECT_NEAR (value ("sld_DelayLevel"), 0.25f, 1e-6);

    // The file keeps the layout the whole bank uses.
    const auto text = bankFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Corvala>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (ProgramBank, DeleteKeepsTheCurrentIndexValid)
{
    struct Case { int deleted; int current; int expectedCurrentId; };
    for (auto c : { Case { 0, 0, 1 }, Case { 5, 7, 7 }, Case { 11, 11, 10 }, Case { 3, 11, 11 } })
    {
        SCOPED_TRACE ("delete " + std::to_string (c.deleted) + " with " + std::to_string (c.current) + " current");
        manager.ReloadFactoryBank();
        ASSERT_TRUE (manager.RecallProgramAtIndex (c.current));

        ASSERT_TRUE (manager.DeleteProgramAtIndex (c.deleted));
        const auto ids = idsInFile (bankFile);
        EXPECT_EQ (ids.size(), 11u);
        EXPECT_EQ (std::count (ids.begin(), ids.end(), c.deleted), 0);
        ASSERT_EQ (manager.programs.size(), 11);

        const int current = processor->getCurrentProgram();
        ASSERT_TRUE (juce::isPositiveAndBelow (current, 11));
        EXPECT_EQ (manager.programs[current].ID, c.expectedCurrentId);
    }

    EXPECT_FALSE (manager.DeleteProgramAtIndex (-1));
    EXPECT_FALSE (manager.DeleteProgramAtIndex (manager.programs.size()));
}

TEST_F (ProgramBank, DeletingEveryProgramLeavesTheDefaultProgram)
{
    while (manager.programs.size() > 1)
        ASSERT_TRUE (manager.DeleteProgramAtIndex (0));

    setValue ("sld_Volume", 0.1f);
    ASSERT_TRUE (manager.DeleteProgramAtIndex (0));
    ASSERT_EQ (manager.programs.size(), 1);
    EXPECT_EQ (manager.programs[0].Name, "DEFAULT PROGRAM");
    EXPECT_NEAR (value ("sld_Volume"), PluginProject::Parameters[0].Value, 1e-6);
}

TEST_F (ProgramBank, FactoryRestoreKeepsOldBankAsBackup)
{
    manager.SaveProgram ("Extra 1");
    manager.SaveProgram ("Extra 2");
    ASSERT_TRUE (manager.RecallProgramAtIndex (13));

    manager.ReloadFactoryBank();
    EXPECT_EQ (fileBytes (bankFile), factoryBankBytes());
    EXPECT_EQ (idsInFile (juce::File (bankFile.getFullPathName() + ".bak")).size(), 14u);
    EXPECT_EQ (manager.programs.size(), 12);
    EXPECT_TRUE (juce::isPositiveAndBelow (processor->getCurrentProgram(), 12));
}

TEST_F (ProgramBank, TwoManagersOnOneFileNeverShareAnId)
{
    ZanProgramManager other (processor->getParameters(), home.userDataFolder(), "Corvala");
    ASSERT_TRUE (other.LoadProgramBankFromFile());

    EXPECT_EQ (manager.SaveProgram ("From first"), 12);
    // The second manager's list still ends at ID 11; the file does not.
    const int index = other.SaveProgram ("From second");
    ASSERT_EQ (index, 13);
    EXPECT_EQ (other.programs[index].ID, 13);

    const auto ids = idsInFile (bankFile);
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size());
    ASSERT_TRUE (manager.LoadProgramBankFromFile());
    EXPECT_EQ (manager.programs.size(), 14);
}

TEST_F (ProgramBank, DamagedBankIsKeptAndNeverLoops)
{
    const juce::String cases[] = {
        "<?xml version=\"1.0\"?>\r\n<Corvala>\r\n  <Program ID=\"0\" Name=\"Precious\"", // cut short
        "<?xml version=\"1.0\"?>\r\n<SomethingElse><Program ID=\"0\" Name=\"Precious\"/></SomethingElse>",
    };

    for (const auto& damaged : cases)
    {
        SCOPED_TRACE (damaged.toStdString());
        for (const auto& f : juce::File (home.userDataFolder()).findChildFiles (juce::File::findFiles, false, "*damaged*"))
            f.deleteFile();

        ASSERT_TRUE (bankFile.replaceWithText (damaged));
        EXPECT_FALSE (manager.LoadProgramBankFromFile());

        const auto kept = juce::File (home.userDataFolder()).findChildFiles (juce::File::findFiles, false, "*damaged*");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (kept[0].loadFileAsString(), damaged);

        // The damaged file was replaced by a usable bank holding the default program.
        ASSERT_EQ (manager.programs.size(), 1);
        EXPECT_EQ (manager.programs[0].Name, "DEFAULT PROGRAM");
        EXPECT_TRUE (manager.LoadProgramBankFromFile());
    }
}

TEST (ProgramBankStartUp, DamagedBankSurvivesTheFirstStart)
{
    ScratchHome home;
    juce::File (home.userDataFolder()).createDirectory();
    ASSERT_TRUE (home.userDataFile ("Corvala.programs").replaceWithText ("<Corvala><Program"));

    PluginProjectAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 12);
    const auto kept = juce::File (home.userDataFolder()).findChildFiles (juce::File::findFiles, false, "*damaged*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<Corvala><Program");
}

TEST_F (ProgramBank, RecallBoundsValuesAndIndices)
{
    bankFile.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CORVALA>\r\n"
        "  <Program ID=\"0\" Name=\"Zero\"><Parameter ID=\"sld_Volume\" Value=\"0.2\"/></Program>\r\n"
        "  <Program ID=\"4\" Name=\"Hostile\">\r\n"
        "    <Parameter ID=\"sld_Volume\" Value=\"7\"/>\r\n"
        "    <Parameter ID=\"sld_DelayLevel\" Value=\"nan\"/>\r\n"
        "    <Parameter ID=\"sld_ReverbLevel\" Value=\"1e999\"/>\r\n"
        "    <Parameter ID=\"sld_EQ_Bass\" Value=\"-1\"/>\r\n"
        "    <Parameter ID=\"SLD_EQ_MID\" Value=\"0.9\"/>\r\n"
        "    <Parameter ID=\"sld_EQ_Treble\"/>\r\n"
        "  </Program>\r\n"
        "</CORVALA>\r\n");
    ASSERT_TRUE (manager.LoadProgramBankFromFile());
    ASSERT_EQ (manager.programs.size(), 2);

    setValue ("sld_DelayLevel", 0.4f);
    setValue ("sld_ReverbLevel", 0.4f);
    setValue ("sld_EQ_Bass", 0.4f);
    setValue ("sld_EQ_Mid", 0.4f);
    setValue ("sld_EQ_Treble", 0.4f);

    ASSERT_TRUE (manager.RecallProgramAtIndex (1));
    EXPECT_EQ (value ("sld_Volume"), 1.0f);
    EXPECT_NEAR (value ("sld_DelayLevel"), 0.4f, 1e-6);
    EXPECT_NEAR (value ("sld_ReverbLevel"), 0.4f, 1e-6);
    EXPECT_NEAR (value ("sld_EQ_Bass"), 0.4f, 1e-6);
    EXPECT_NEAR (value ("sld_EQ_Mid"), 0.4f, 1e-6);
    EXPECT_EQ (value ("sld_EQ_Treble"), 0.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 1);

    // Indices outside the bank recall nothing, not even the program with ID 0, and keep the current index.
    for (int index : { -1, 2, 1000 })
    {
        EXPECT_FALSE (manager.RecallProgramAtIndex (index));
        EXPECT_EQ (value ("sld_Volume"), 1.0f);
        EXPECT_EQ (processor->getCurrentProgram(), 1);
    }

    // Renaming outside the bank renames nothing either.
    processor->changeProgramName (-1, "Renamed");
    processor->changeProgramName (2, "Renamed");
    EXPECT_FALSE (bankFile.loadFileAsString().contains ("Renamed"));
    processor->changeProgramName (1, "Renamed");
    EXPECT_EQ (processor->getProgramName (1), "Renamed");
    EXPECT_EQ (processor->getProgramName (0), "Zero");
}

TEST_F (ProgramBank, RecallGuardRefusesUntilQuietFor100Ms)
{
    // The guard is a time on the wall clock: each step sets where it started instead of sleeping, and a refusal is
    // checked only for a recall that surely came inside it.
    const auto now = [] { return juce::Time::currentTimeMillis(); };
    bool recalled = true;

    // Just started: refused.
    ASSERT_TRUE (ProcessorTest::withinRecallGuard (manager, [&] { manager.restartRecallGuard(); },
                                                   [&] { recalled = manager.RecallProgramAtIndex (3); }));
    EXPECT_FALSE (recalled);

    // Started 60 ms ago: refused, and the refusal starts the wait again from its own time.
    juce::int64 startedAt = 0;
    ASSERT_TRUE (ProcessorTest::withinRecallGuard (manager, [&] { manager.lastRecallTime = startedAt = now() - 60; },
                                                   [&] { recalled = manager.RecallProgramAtIndex (3); }));
    EXPECT_FALSE (recalled);
    EXPECT_GE (manager.lastRecallTime.load(), startedAt + 60);

    // Quiet for 100 ms: recalled, and a recall does not start the guard again.
    manager.lastRecallTime = now() - ZanProgramManager::recallGuardMs;
    EXPECT_TRUE (manager.RecallProgramAtIndex (3));
    EXPECT_TRUE (manager.RecallProgramAtIndex (4));
}

TEST_F (ProgramBank, ProgramChangeFromAnotherThreadRecallsAtOnceFromTheBankInMemory)
{
    auto direct = std::make_unique<PluginProjectAudioProcessor>();
    direct->setCurrentProgram (6);

    struct Listener : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } editor;
    processor->addActionListener (&editor);

    // A host thread: the values come from the copy of the bank in memory, on that thread, before it returns.
    std::thread host ([this] { processor->setCurrentProgram (6); });
    host.join();
    EXPECT_EQ (processor->getCurrentProgram(), 6);
    for (int i = 0; i < PluginProject::numParameters; ++i)
        EXPECT_EQ (processor->getParameters()[i]->getValue(), direct->getParameters()[i]->getValue()) << i;
    EXPECT_FALSE (editor.messages.contains ("ProgramChanged")) << "nothing is posted from that thread";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (editor.messages.contains ("ProgramChanged")) << "the editor hears of it on the message thread";

    // The copy follows the file: a program saved now is recalled with its values from another thread too.
    setValue ("sld_ReverbLevel", 0.25f);
    const int saved = manager.SaveProgram ("Fresh");
    ASSERT_GE (saved, 0);
    processor->refreshProgramSnapshot();
    setValue ("sld_ReverbLevel", 0.75f);
    std::thread again ([this, saved] { processor->setCurrentProgram (saved); });
    again.join();
    EXPECT_FLOAT_EQ (value ("sld_ReverbLevel"), 0.25f);
    processor->removeActionListener (&editor);
}

TEST_F (ProgramBank, ListFollowsIdOrderAndNewIdsFollowTheGreatest)
{
    bankFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvala>\r\n"
                              "  <Program ID=\"5\" Name=\"Five\"/>\r\n  <Program ID=\"2\" Name=\"Two\"/>\r\n"
                              "  <program ID=\"40\" Name=\"Not loaded\"/>\r\n  <Program ID=\"9\" Name=\"Nine\"/>\r\n"
                              "</Corvala>\r\n");
    ASSERT_TRUE (manager.LoadProgramBankFromFile());
    ASSERT_EQ (manager.programs.size(), 3);
    EXPECT_EQ (manager.programs[0].Name, "Two");
    EXPECT_EQ (manager.programs[1].Name, "Five");
    EXPECT_EQ (manager.programs[2].Name, "Nine");

    // The element the loader skips still holds its ID in the file, so the new program goes past it.
    EXPECT_EQ (manager.SaveProgram ("New"), 3);
    EXPECT_EQ (manager.programs[3].ID, 41);
    EXPECT_EQ (idsInFile (bankFile).back(), 41);

    // Deleting the greatest ID lets the next program take it again; other IDs are never reused.
    ASSERT_TRUE (manager.DeleteProgramAtIndex (3));
    ASSERT_TRUE (manager.DeleteProgramAtIndex (0));
    EXPECT_EQ (manager.SaveProgram ("Again"), 2);
    EXPECT_EQ (manager.programs[2].ID, 41);
}
