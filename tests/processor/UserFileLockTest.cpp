// A user file whose lock another process holds: on the message thread, saving and deleting programs and curves
// and writing the options fail at once with their failure reported, change nothing on disk or in memory, and work
// once the lock is free; the options' delayed save tries again by itself.

#include "PluginProcessor.h"
#include "GlobalOptionsFile.h"
#include "ScratchHome.h"
#include "VelocityCurveFile.h"
#include "ZanProgramManager.h"
#include "ZanSubPresets.h"
#include "support/LockHolderProcess.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock snapshotOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::Array<juce::Point<int>> curvePoints (int lift)
{
    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < VelocityCurveFile::numPoints; ++k)
        points.add ({ juce::jmin (16 * k, 127), juce::jlimit (0, 127, 16 * k + lift) });
    return points;
}

juce::StringArray programNames (ZanProgramManager& manager)
{
    juce::StringArray names;
    const juce::ScopedLock sl (manager.getLock());
    for (const auto& program : manager.programs)
        names.add (program.Name);
    return names;
}

std::string lockOf (const juce::File& file) { return (file.getFullPathName() + ".lock").toStdString(); }
} // namespace

TEST (UserFileHeldElsewhere, SavesAndDeletesFailAtOnceOnTheMessageThreadAndWorkOnceItIsFree)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    auto& manager = *processor.programManager;
    const auto bank = home.userDataFile ("Corvala.programs");
    const auto options = home.userDataFile ("Corvala.globals");
    const juce::File curveFile (processor.subPresets->getCurveFilePath());
    const VelocityCurveFile curves (curveFile);

    ASSERT_GE (manager.SaveProgram ("Mine"), 0);
    ASSERT_TRUE (curves.saveCurve ("My touch", curvePoints (10)));
    ASSERT_TRUE (processor.globalOptions->save());

    const auto namesBefore = programNames (manager);
    const auto bankBefore = snapshotOf (bank);
    const auto curvesBefore = snapshotOf (curveFile);
    const auto optionsBefore = snapshotOf (options);

    LockHolderProcess bankHolder (lockOf (bank)), curveHolder (lockOf (curveFile)), optionsHolder (lockOf (options));
    ASSERT_TRUE (bankHolder.isHolding() && curveHolder.isHolding() && optionsHolder.isHolding());

    // Each operation returns its failure while the other process still holds the lock.
    EXPECT_EQ (manager.SaveProgram ("Not now"), -1);
    EXPECT_TRUE (manager.didLastWriteFail());
    EXPECT_FALSE (manager.DeleteProgramAtIndex (0));
    EXPECT_TRUE (manager.didLastWriteFail());
    EXPECT_FALSE (manager.RenameProgramAtIndex (0, "Renamed"));
    EXPECT_FALSE (curves.saveCurve ("Not now", curvePoints (20)));
    EXPECT_FALSE (curves.deleteCurve ("My touch"));
    processor.SetGlobalOption ("MidiChannel", "5");
    EXPECT_FALSE (processor.globalOptions->save());
    EXPECT_TRUE (bankHolder.isRunning() && curveHolder.isRunning() && optionsHolder.isRunning())
        << "a failure came only after the lock was let go";

    // Nothing changed on disk, and what is in memory stays.
    EXPECT_EQ (snapshotOf (bank), bankBefore);
    EXPECT_EQ (snapshotOf (curveFile), curvesBefore);
    EXPECT_EQ (snapshotOf (options), optionsBefore);
    EXPECT_EQ (programNames (manager), namesBefore);
    EXPECT_EQ (processor.GetGlobalOption ("MidiChannel", {}), "5");
    EXPECT_TRUE (processor.globalOptions->needsToBeSaved());

    bankHolder.release();
    curveHolder.release();
    optionsHolder.release();

    // Free again: everything works, and nothing was lost on the way.
    EXPECT_TRUE (processor.globalOptions->save());
    EXPECT_EQ (GlobalOptionsFile (options, 3000).getValue ("MidiChannel"), "5");
    ASSERT_GE (manager.SaveProgram ("Now"), 0);
    EXPECT_FALSE (manager.didLastWriteFail());
    auto namesAfter = namesBefore;
    namesAfter.add ("Now");
    EXPECT_EQ (programNames (manager), namesAfter);
    EXPECT_TRUE (curves.saveCurve ("Now", curvePoints (20)));
    EXPECT_EQ (curves.getCurveNames(), juce::StringArray ({ "My touch", "Now" }));
    EXPECT_TRUE (curves.deleteCurve ("My touch"));
    EXPECT_EQ (curves.getCurveNames(), juce::StringArray ({ "Now" }));
    EXPECT_TRUE (manager.DeleteProgramAtIndex (namesAfter.indexOf ("Mine")));
    EXPECT_FALSE (programNames (manager).contains ("Mine"));
}

TEST (UserFileHeldElsewhere, TheOptionsDelayedSaveTriesAgainUntilItIsWritten)
{
    ScratchHome home;
    ASSERT_TRUE (juce::File (home.userDataFolder()).createDirectory());
    const auto file = home.userDataFile ("Options.test");
    GlobalOptionsFile options (file, 20);
    options.setValue ("Kept", "1");
    ASSERT_TRUE (options.save());

    LockHolderProcess holder (lockOf (file));
    ASSERT_TRUE (holder.isHolding());

    // The timer's save meets the lock and does not wait for it.
    options.setValue ("Pending", "2");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return options.lastSaveFailed(); }));
    EXPECT_TRUE (holder.isRunning());
    EXPECT_TRUE (options.needsToBeSaved());
    EXPECT_EQ (GlobalOptionsFile (file, 3000).getValue ("Pending"), "");

    // With no further change, a later tick writes it once the lock is free.
    holder.release();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! options.needsToBeSaved(); }));
    EXPECT_FALSE (options.lastSaveFailed());
    const GlobalOptionsFile stored (file, 3000);
    EXPECT_EQ (stored.getValue ("Pending"), "2");
    EXPECT_EQ (stored.getValue ("Kept"), "1");
}
