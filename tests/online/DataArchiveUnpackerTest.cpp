// Unpacking the downloaded data archive: the good archive lands in place with the version text; every hostile
// archive is refused whole, with the old data intact and nothing of it left behind.

#include "OnlineTestSupport.h"

#include "WLF_DataKeys.h"
#include "WLF_InstrumentLoader.h"
#include "WLF_Player.h"
#include "WLF_SharedInstruments.h"
#include "ZanDataArchiveUnpacker.h"

#include <atomic>
#include <thread>

using namespace OnlineTest;

namespace
{
const juce::StringArray dataFileNames { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" };

ZanDataArchiveUnpacker::Layout layout()
{
    return { "ZanCorvalaDataFiles2025/", dataFileNames, "CorvalaDataVers.txt" };
}

class UnpackTest : public ::testing::Test
{
protected:
    // Written by the build (tests/online/make_test_archives.py).
    const juce::File archives { CORVALA_TEST_ARCHIVES };

    void SetUp() override
    {
        userData = juce::File (home.userDataFolder());
        userData.createDirectory();
        dataFolder = userData.getChildFile ("ZanCorvalaDataFiles2025");
    }

    // Old data: small files whose content says which they are.
    void writeOldData()
    {
        dataFolder.createDirectory();
        for (const auto& name : dataFileNames)
            dataFolder.getChildFile (name).replaceWithText ("old " + name);
        dataFolder.getChildFile ("CorvalaDataVers.txt").replaceWithText ("2024.1");
    }

    void expectOldDataIntact()
    {
        for (const auto& name : dataFileNames)
            EXPECT_EQ (dataFolder.getChildFile (name).loadFileAsString(), "old " + name);
        EXPECT_EQ (dataFolder.getChildFile ("CorvalaDataVers.txt").loadFileAsString(), "2024.1");
    }

    // Everything in the user data folder, as relative paths.
    juce::StringArray userDataContent() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (userData, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (userData));
        names.sort (false);
        return names;
    }

    // An instance open with a model, as while a download is installed: the copies the process holds live as long
    // as a player does, so a check that left one behind would show only then.
    void openAnInstance()
    {
        openInstance = std::make_unique<WLF_Player> (44100.0f, WLF::DataKeys::instrumentId);
        const auto model = builtDataFolder().getChildFile (dataFileNames[0]).getFullPathName().toStdString();
        ASSERT_TRUE (WLF_InstrumentLoader::Load (*openInstance, model, {}).ok);
        ASSERT_EQ (WLF_SharedInstruments::heldCount(), 1);
    }

    ScratchHome home;
    juce::File userData, dataFolder;
    std::unique_ptr<WLF_Player> openInstance;
};

struct HostileCase
{
    const char* archive;
    const char* reason; // part of the refusal's text
};

const HostileCase hostileCases[] = {
    { "symlink", "symbolic link" },
    { "symlink_as_data_file", "symbolic link" },
    { "dot_dot_path", "path" },
    { "dot_dot_inside", "path" },
    { "absolute_path", "path" },
    { "unexpected_name", "unexpected" },
    { "other_folder", "unexpected" },
    { "missing_file", "lacks" },
    { "repeated_name", "twice" },
    { "oversized", "too large" },
    { "oversized_version", "too large" },
    { "not_loadable", "does not load: not an instrument data file" },
    { "truncated", "damaged" },
    { "not_a_zip", "damaged" },
    { "does_not_exist", "missing" },
};

class HostileArchiveTest : public UnpackTest, public ::testing::WithParamInterface<HostileCase> {};
} // namespace

TEST_P (HostileArchiveTest, RefusedWholeWithTheOldDataIntact)
{
    writeOldData();
    const auto before = userDataContent();
    openAnInstance();

    const auto result = ZanDataArchiveUnpacker::unpack (archives.getChildFile (juce::String (GetParam().archive) + ".zip"),
                                                        userData, layout(), ZanDataArchiveUnpacker::checkWithEngineLoader);

    ASSERT_TRUE (result.failed());
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1) << "a file checked before the refusal stays in memory";
    EXPECT_TRUE (result.getErrorMessage().containsIgnoreCase (GetParam().reason)) << result.getErrorMessage();
    expectOldDataIntact();
    EXPECT_EQ (userDataContent(), before); // no temporary folder, no stray file
    EXPECT_FALSE (home.root.getParentDirectory().getChildFile ("escaped.txt").exists());
    EXPECT_FALSE (juce::File ("/tmp/corvala-absolute.txt").exists());
}

INSTANTIATE_TEST_SUITE_P (Archives, HostileArchiveTest, ::testing::ValuesIn (hostileCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.archive); });

TEST_F (UnpackTest, GoodArchiveReplacesTheOldDataAndLeavesNothingElse)
{
    openAnInstance();
    for (bool withOldData : { false, true })
    {
        dataFolder.deleteRecursively();
        if (withOldData)
            writeOldData();

        // A folder where a data file belongs counts as missing and is replaced.
        dataFolder.createDirectory();
        dataFolder.getChildFile (dataFileNames[2]).deleteFile();
        dataFolder.getChildFile (dataFileNames[2]).createDirectory();

        const auto result = ZanDataArchiveUnpacker::unpack (archives.getChildFile ("good.zip"), userData, layout(),
                                                            ZanDataArchiveUnpacker::checkWithEngineLoader);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // The check decodes each file where it is unpacked, a folder that goes: no copy of it may stay in memory.
        EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);

        for (const auto& name : dataFileNames)
        {
            const auto file = dataFolder.getChildFile (name);
            ASSERT_TRUE (file.existsAsFile()) << name;
            EXPECT_TRUE (file.hasIdenticalContentTo (builtDataFolder().getChildFile (name))) << name;
            EXPECT_TRUE (ZanDataArchiveUnpacker::checkWithEngineLoader (file).isEmpty());
        }
        EXPECT_EQ (dataFolder.getChildFile ("CorvalaDataVers.txt").loadFileAsString(), "9999.1");

        juce::StringArray expected { "ZanCorvalaDataFiles2025", "ZanCorvalaDataFiles2025/CorvalaDataVers.txt" };
        for (const auto& name : dataFileNames)
            expected.add ("ZanCorvalaDataFiles2025/" + name);
        expected.sort (false);
        EXPECT_EQ (userDataContent(), expected);
    }
    EXPECT_EQ (WLF_SharedInstruments::heldCount(), 1);
}

TEST_F (UnpackTest, DataFolderThatIsALinkIsNotFollowed)
{
    const auto elsewhere = home.root.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (dataFolder, true));

    const auto result = ZanDataArchiveUnpacker::unpack (archives.getChildFile ("good.zip"), userData, layout(), {});
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (UnpackTest, TwoUnpackingsAtOnceEachUseAFolderOfTheirOwn)
{
    // Two instances whose downloads end together unpack into one user data folder at the same moment.
    for (int round = 0; round < 20; ++round)
    {
        dataFolder.deleteRecursively();
        std::atomic<bool> go { false };
        juce::Result results[2] { juce::Result::ok(), juce::Result::ok() };
        std::vector<std::thread> threads;
        for (auto& result : results)
            threads.emplace_back ([&] {
                while (! go.load())
                    std::this_thread::yield();
                result = ZanDataArchiveUnpacker::unpack (archives.getChildFile ("good.zip"), userData, layout(), {});
            });
        go.store (true);
        for (auto& t : threads)
            t.join();

        for (const auto& result : results)
            ASSERT_TRUE (result.wasOk()) << "round " << round << ": " << result.getErrorMessage();
        EXPECT_EQ (dataFolder.getChildFile ("CorvalaDataVers.txt").loadFileAsString(), "9999.1");
        EXPECT_EQ (userDataContent().size(), 5) << userDataContent().joinIntoString (", ");
    }
}
