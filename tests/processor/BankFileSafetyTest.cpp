// The program bank and the global options as the musician's work: shared by processes without losing a change,
// never replaced while they cannot be read, and every failed write reported as one.

#include "PluginProcessor.h"
#include "GlobalOptionsFile.h"
#include "ScratchHome.h"
#include "UserFile.h"
#include "ZanProgramManager.h"
#include "support/RequireOrSkip.h"
#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** Program names of a bank file in document order; fails the test when the file does not parse. */
std::vector<juce::String> namesInBank (const juce::File& bank, std::vector<int>* ids = nullptr)
{
    std::vector<juce::String> names;
    const auto root = juce::XmlDocument::parse (bank);
    EXPECT_NE (root, nullptr) << "the bank file does not parse";
    if (root != nullptr)
    {
        for (auto* program : root->getChildWithTagNameIterator ("Program"))
        {
            names.push_back (program->getStringAttribute ("Name"));
            if (ids != nullptr)
                ids->push_back (program->getIntAttribute ("ID"));
        }
    }
    return names;
}

std::multiset<juce::String> asSet (const std::vector<juce::String>& names) { return { names.begin(), names.end() }; }

juce::Array<juce::File> keptDamagedCopies (const ScratchHome& home)
{
    return juce::File (home.userDataFolder()).findChildFiles (juce::File::findFiles, false, "*damaged*");
}

/** The first start in a scratch folder, then one program of the user's own. */
void makeUserBank()
{
    PluginProjectAudioProcessor first;
    ASSERT_GE (first.programManager->SaveProgram ("Mine"), 0);
}
} // namespace

//==============================================================================
TEST (BankSharing, TwoProcessesHammeringOneBankLoseNothing)
{
    ScratchHome home;
    makeUserBank();
    const auto bank = home.userDataFile ("Corvala.programs");
    const auto before = namesInBank (bank);

    const juce::String tags[] = { "A", "B" };
    juce::ChildProcess processes[2];
    juce::File results[2];
    for (int i = 0; i < 2; ++i)
    {
        results[i] = home.root.getChildFile ("result" + tags[i] + ".txt");
        ASSERT_TRUE (processes[i].start (juce::StringArray { CORVALA_BANK_HAMMER, tags[i], "3", results[i].getFullPathName() },
                                         juce::ChildProcess::wantStdErr));
    }

    auto expected = asSet (before);
    std::map<juce::String, juce::String> expectedOptions;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (processes[i].waitForProcessToFinish (120000));
        const auto errors = processes[i].readAllProcessOutput();
        ASSERT_EQ (processes[i].getExitCode(), 0u) << errors;

        juce::StringArray lines;
        lines.addLines (results[i].loadFileAsString());
        int programsOfThisOne = 0;
        for (const auto& line : lines)
        {
            const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
            if (line.startsWith ("program "))
            {
                expected.insert (rest);
                ++programsOfThisOne;
            }
            else if (line.startsWith ("option "))
            {
                expectedOptions[rest.upToFirstOccurrenceOf (" ", false, false)] = rest.fromFirstOccurrenceOf (" ", false, false);
            }
            else if (line.startsWith ("failures "))
            {
                EXPECT_EQ (rest, "0") << tags[i] << ": operations that reported a failure";
            }
        }
        EXPECT_GT (programsOfThisOne, 0) << tags[i];
    }

    // Every program that either process kept is in the file, once, and nothing else is; IDs are unique.
    std::vector<int> ids;
    const auto after = namesInBank (bank, &ids);
    EXPECT_EQ (asSet (after), expected);
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size());

    // Both processes' last option values landed.
    GlobalOptionsFile options (home.userDataFile ("Corvala.globals"), 3000);
    ASSERT_EQ (expectedOptions.size(), 2u);
    for (const auto& [key, value] : expectedOptions)
        EXPECT_EQ (options.getValue (key), value) << key;

    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.getNumPrograms(), (int) expected.size());
}

TEST (BankSharing, TwoInstancesSavingAtOnceInOneProcessLoseNothing)
{
    ScratchHome home;
    PluginProjectAudioProcessor first, second;
    const auto before = namesInBank (home.userDataFile ("Corvala.programs"));

    // Two instances in one host exclude each other as two processes do. A save that waited out its whole
    // bound for the other's lock (a checked build on busy cores, the other saving back to back) says it failed;
    // what matters is that every save reported done is in the file, and nothing else.
    auto saveMany = [] (PluginProjectAudioProcessor& processor, juce::String tag, std::vector<juce::String>& saved) {
        for (int i = 0; i < 40; ++i)
            if (processor.programManager->SaveProgram (tag + juce::String (i)) >= 0)
                saved.push_back (tag + juce::String (i));
    };
    std::vector<juce::String> savedA, savedB;
    std::thread a (saveMany, std::ref (first), "A", std::ref (savedA));
    std::thread b (saveMany, std::ref (second), "B", std::ref (savedB));
    a.join();
    b.join();
    // Once one has done its saves the other's go through: both always save some.
    EXPECT_FALSE (savedA.empty());
    EXPECT_FALSE (savedB.empty());

    auto expected = asSet (before);
    for (const auto* saved : { &savedA, &savedB })
        expected.insert (saved->begin(), saved->end());

    std::vector<int> ids;
    EXPECT_EQ (asSet (namesInBank (home.userDataFile ("Corvala.programs"), &ids)), expected);
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size());
}

TEST (BankSharing, TwoInstancesKeepEachOthersOptions)
{
    ScratchHome home;
    PluginProjectAudioProcessor first, second;

    first.SetGlobalOption ("MidiChannel", "5");
    second.SetGlobalOption ("GlobalTuning", "1");
    ASSERT_TRUE (first.globalOptions->save());
    ASSERT_TRUE (second.globalOptions->save());

    GlobalOptionsFile stored (home.userDataFile ("Corvala.globals"), 3000);
    EXPECT_EQ (stored.getValue ("MidiChannel"), "5");
    EXPECT_EQ (stored.getValue ("GlobalTuning"), "1");

    // The first instance sees the second's change when it reads the file again; its own unsaved ones stay.
    first.SetGlobalOption ("ReceiveMidiPC", "0");
    ASSERT_TRUE (first.globalOptions->reload());
    EXPECT_EQ (first.GetGlobalOption ("GlobalTuning", ""), "1");
    EXPECT_EQ (first.GetGlobalOption ("ReceiveMidiPC", ""), "0");
}

//==============================================================================
// Ways a bank or options file can be there and still not be readable; each makes the file unreadable (false when
// this machine cannot show the case) and later puts the bytes back.
struct UnreadableCase
{
    const char* name;
    std::function<bool (const juce::File& file)> makeUnreadable;
    std::function<void (const juce::File& file, const juce::MemoryBlock& bytes)> restore;
    bool restsOnPermissions = false; ///< the superuser passes over it: run as an unprivileged user instead
};

void PrintTo (const UnreadableCase& c, std::ostream* os) { *os << c.name; }

namespace
{
void putBack (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (file.isDirectory())
        file.deleteRecursively();
    else
        file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

bool stillUnreadable (const juce::File& file) { return UserFile::readWhole (file).status == UserFile::ReadStatus::unreadable; }

const UnreadableCase unreadableCases[] = {
    { "no permission to read",
      [] (const juce::File& f) { return ::chmod (f.getFullPathName().toRawUTF8(), 0) == 0 && stillUnreadable (f); },
      [] (const juce::File& f, const juce::MemoryBlock&) { ::chmod (f.getFullPathName().toRawUTF8(), 0644); }, true },
    { "an input-output error",
      // Reading the start of a process's own memory file fails with EIO, for the superuser too.
      [] (const juce::File& f) { return f.deleteFile() && juce::File ("/proc/self/mem").createSymbolicLink (f, true) && stillUnreadable (f); },
      putBack },
    { "a folder in its place",
      [] (const juce::File& f) { return f.deleteFile() && f.createDirectory() && f.getChildFile ("inside").replaceWithText ("x") && stillUnreadable (f); },
      putBack },
};
} // namespace

class UnreadableBank : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P (UnreadableBank, IsNeverReplacedAndTheFactoryBankPlaysMeanwhile)
{
    const auto& c = GetParam();
    if (c.restsOnPermissions && TestSupport::ranAsUnprivilegedUserInstead())
        return;
    ScratchHome home;
    makeUserBank();

    const auto bank = home.userDataFile ("Corvala.programs");
    const auto backup = home.userDataFile ("Corvala.programs.bak");
    const auto userBytes = bytesOf (bank);
    const auto userNames = namesInBank (bank);
    const auto backupBytes = bytesOf (backup);

    const bool unreadable = c.makeUnreadable (bank);
    if (! unreadable)
        c.restore (bank, userBytes);
    CORVALA_REQUIRE_OR_SKIP (unreadable, "this machine cannot make the bank unreadable that way");

    PluginProjectAudioProcessor processor;
    auto& manager = *processor.programManager;

    // The factory bank in memory, and the notice the program list shows.
    EXPECT_TRUE (manager.isBankUnreadable());
    EXPECT_EQ (manager.getBankNotice(), "PROGRAMS NOT LOADED!");
    ASSERT_EQ (processor.getNumPrograms(), 12);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Recalls come from memory.
    float stored = -1.0f;
    for (const auto& row : manager.programs[5].Parameters)
        if (row.ID == "sld_ReverbLevel")
            stored = row.Value;
    auto& reverb = *processor.getParameters()[PluginProject::getParameterIndexFromID ("sld_ReverbLevel")];
    reverb.setValueNotifyingHost (stored > 0.5f ? 0.0f : 1.0f);
    ASSERT_TRUE (manager.RecallProgramAtIndex (5));
    EXPECT_NEAR (reverb.getValue(), stored, 1e-6);

    // Nothing writes: not a save, a rename, a delete or a factory restore, and nothing is set aside.
    EXPECT_EQ (manager.SaveProgram ("New"), -1);
    EXPECT_FALSE (manager.RenameProgramAtIndex (0, "Renamed"));
    EXPECT_FALSE (manager.DeleteProgramAtIndex (0));
    EXPECT_FALSE (manager.ReloadFactoryBank());
    EXPECT_TRUE (stillUnreadable (bank));
    EXPECT_EQ (bytesOf (backup), backupBytes);
    EXPECT_TRUE (keptDamagedCopies (home).isEmpty());
    EXPECT_EQ (processor.getNumPrograms(), 12);

    // Readable again: the next save lands on the user's own bank, which lost nothing.
    c.restore (bank, userBytes);
    ASSERT_GE (manager.SaveProgram ("After"), 0);
    EXPECT_FALSE (manager.isBankUnreadable());
    EXPECT_EQ (manager.getBankNotice(), "");
    auto expected = asSet (userNames);
    expected.insert ("After");
    EXPECT_EQ (asSet (namesInBank (bank)), expected);
    EXPECT_EQ (bytesOf (backup), userBytes);
}

INSTANTIATE_TEST_SUITE_P (Cases, UnreadableBank, ::testing::ValuesIn (unreadableCases),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter (' ', '_')
                                                      .removeCharacters ("-").toStdString(); });

class UnreadableOptions : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P (UnreadableOptions, AreNeverReplacedNorSetAsideAndTheDefaultsPlayMeanwhile)
{
    const auto& c = GetParam();
    if (c.restsOnPermissions && TestSupport::ranAsUnprivilegedUserInstead())
        return;
    ScratchHome home;
    {
        PluginProjectAudioProcessor first;
        first.SetGlobalOption ("MidiChannel", "3");
    }

    const auto options = home.userDataFile ("Corvala.globals");
    const auto userBytes = bytesOf (options);
    const bool unreadable = c.makeUnreadable (options);
    if (! unreadable)
        c.restore (options, userBytes);
    CORVALA_REQUIRE_OR_SKIP (unreadable, "this machine cannot make the options file unreadable that way");

    {
        PluginProjectAudioProcessor processor;
        EXPECT_EQ (processor.midiChannel.load(), 17);

        // Nothing writes over the file or sets it aside; the change waits.
        processor.SetGlobalOption ("GlobalTuning", "1");
        EXPECT_FALSE (processor.globalOptions->save());
        EXPECT_TRUE (processor.globalOptions->needsToBeSaved());
        EXPECT_TRUE (stillUnreadable (options));
        EXPECT_TRUE (keptDamagedCopies (home).isEmpty());

        // Readable again: the change lands on the user's own options, which lost nothing.
        c.restore (options, userBytes);
        EXPECT_TRUE (processor.globalOptions->save());
    }

    EXPECT_TRUE (keptDamagedCopies (home).isEmpty());
    const GlobalOptionsFile stored (options, 3000);
    EXPECT_EQ (stored.getValue ("MidiChannel"), "3");
    EXPECT_EQ (stored.getValue ("GlobalTuning"), "1");
}

INSTANTIATE_TEST_SUITE_P (Cases, UnreadableOptions, ::testing::ValuesIn (unreadableCases),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter (' ', '_')
                                                      .removeCharacters ("-").toStdString(); });

TEST (UnreadableBankStartUp, MalformedBankIsStillSetAsideAndReplaced)
{
    ScratchHome home;
    makeUserBank();
    const auto bank = home.userDataFile ("Corvala.programs");
    ASSERT_TRUE (bank.replaceWithText ("<Corvala><Program Name=\"Half"));

    PluginProjectAudioProcessor processor;
    EXPECT_FALSE (processor.programManager->isBankUnreadable());
    EXPECT_EQ (processor.getNumPrograms(), 12);
    ASSERT_EQ (keptDamagedCopies (home).size(), 1);
    EXPECT_EQ (keptDamagedCopies (home)[0].loadFileAsString(), "<Corvala><Program Name=\"Half");
}

//==============================================================================
// Ways a write can fail; each breaks writing (false when this machine cannot show the case) and mends it.
struct FailedWriteCase
{
    const char* name;
    std::function<bool (const ScratchHome&)> breakWrites;
    std::function<void (const ScratchHome&)> mend;
    bool editsFail;     ///< renames and deletes (which make no backup) fail too
    bool optionsFail;   ///< the options file cannot be written either
    bool restsOnPermissions = false; ///< the superuser passes over it: run as an unprivileged user instead
};

void PrintTo (const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

namespace
{
juce::File userFolder (const ScratchHome& home) { return juce::File (home.userDataFolder()); }

rlimit savedFileSizeLimit {};

const FailedWriteCase failedWriteCases[] = {
    { "the user data folder is gone",
      [] (const ScratchHome& h) { return userFolder (h).moveFileTo (juce::File (h.root.getChildFile ("moved"))); },
      [] (const ScratchHome& h) { h.root.getChildFile ("moved").moveFileTo (userFolder (h)); },
      true, true },
    { "a folder where the backup goes",
      [] (const ScratchHome& h)
      {
          const auto backup = h.userDataFile ("Corvala.programs.bak");
          return backup.deleteFile() && backup.createDirectory() && backup.getChildFile ("inside").replaceWithText ("x");
      },
      [] (const ScratchHome& h) { h.userDataFile ("Corvala.programs.bak").deleteRecursively(); },
      false, false },
    { "the disk is full",
      // A file-size limit makes every write past a few bytes fail, for the superuser too.
      [] (const ScratchHome&)
      {
          std::signal (SIGXFSZ, SIG_IGN);
          getrlimit (RLIMIT_FSIZE, &savedFileSizeLimit);
          rlimit tiny = savedFileSizeLimit;
          tiny.rlim_cur = 16;
          return setrlimit (RLIMIT_FSIZE, &tiny) == 0;
      },
      [] (const ScratchHome&) { setrlimit (RLIMIT_FSIZE, &savedFileSizeLimit); },
      true, true },
    { "a read-only folder",
      [] (const ScratchHome& h)
      {
          const auto path = userFolder (h).getFullPathName();
          return ::chmod (path.toRawUTF8(), 0555) == 0 && ::access (path.toRawUTF8(), W_OK) != 0;
      },
      [] (const ScratchHome& h) { ::chmod (userFolder (h).getFullPathName().toRawUTF8(), 0755); },
      true, true, true },
};
} // namespace

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P (FailedWrite, IsReportedAndChangesNothing)
{
    const auto& c = GetParam();
    if (c.restsOnPermissions && TestSupport::ranAsUnprivilegedUserInstead())
        return;
    ScratchHome home;
    makeUserBank();

    PluginProjectAudioProcessor processor;
    auto& manager = *processor.programManager;
    ASSERT_TRUE (processor.globalOptions->save());

    const auto bank = home.userDataFile ("Corvala.programs");
    const auto options = home.userDataFile ("Corvala.globals");
    const auto bankBytes = bytesOf (bank);
    const auto optionBytes = bytesOf (options);
    const int count = processor.getNumPrograms();

    const bool broken = c.breakWrites (home);
    if (! broken)
        c.mend (home);
    CORVALA_REQUIRE_OR_SKIP (broken, "this machine cannot make writes fail that way");

    const int saved = manager.SaveProgram ("New");
    const bool factory = manager.ReloadFactoryBank();
    const bool renamed = manager.RenameProgramAtIndex (0, "Renamed");
    processor.SetGlobalOption ("MidiChannel", "9");
    const bool optionsSaved = processor.globalOptions->save();
    const bool optionsFailed = processor.globalOptions->lastSaveFailed();
    c.mend (home);

    EXPECT_EQ (saved, -1);
    EXPECT_FALSE (factory);
    EXPECT_EQ (renamed, ! c.editsFail);
    EXPECT_EQ (optionsSaved, ! c.optionsFail);
    EXPECT_EQ (optionsFailed, c.optionsFail);

    if (c.editsFail)
    {
        EXPECT_EQ (bytesOf (bank), bankBytes);
        EXPECT_EQ (processor.getNumPrograms(), count);
    }

    if (c.optionsFail)
    {
        // The change waits for the next write, which lands once writing works again.
        EXPECT_EQ (bytesOf (options), optionBytes);
        EXPECT_TRUE (processor.globalOptions->needsToBeSaved());
        EXPECT_TRUE (processor.globalOptions->save());
        EXPECT_FALSE (processor.globalOptions->lastSaveFailed());
    }
    EXPECT_EQ (GlobalOptionsFile (options, 3000).getValue ("MidiChannel"), "9");

    EXPECT_GE (manager.SaveProgram ("New"), 0);
    EXPECT_EQ (namesInBank (bank).back(), "New");
}

INSTANTIATE_TEST_SUITE_P (Cases, FailedWrite, ::testing::ValuesIn (failedWriteCases),
                          [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter (' ', '_')
                                                      .removeCharacters ("-").toStdString(); });
