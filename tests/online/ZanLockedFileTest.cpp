// The lock on a file being downloaded: a second holder can neither empty nor delete what the first one holds, and
// a holder deletes only the file it holds, not one that has taken its name since.

#include "OnlineTestSupport.h"

#include "ZanLockedFile.h"

using OnlineTest::scratchFile;

TEST (LockedFile, CreatingAFileAnotherHolderHasLeavesItsContent)
{
    const auto file = scratchFile ("held.zip");
    auto holder = ZanLockedFile::create (file);
    ASSERT_NE (holder, nullptr);
    ASSERT_TRUE (holder->write ("PK\3\4 partial", 12));

    EXPECT_EQ (ZanLockedFile::create (file), nullptr);
    EXPECT_EQ (file.getSize(), 12);

    // Once let go of, the next holder starts from an empty file.
    holder.reset();
    auto next = ZanLockedFile::create (file);
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (file.getSize(), 0);
    next->remove();
    EXPECT_FALSE (file.exists());
}

TEST (LockedFile, AHolderDeletesOnlyTheFileItHolds)
{
    const auto file = scratchFile ("renamed.zip");
    auto older = ZanLockedFile::create (file);
    ASSERT_NE (older, nullptr);

    // Its owner deleted the file by name, and a newer holder made a new one of that name.
    ASSERT_TRUE (file.deleteFile());
    auto newer = ZanLockedFile::create (file);
    ASSERT_NE (newer, nullptr);
    ASSERT_TRUE (newer->write ("newer", 5));

    older->remove();
    older.reset();
    EXPECT_EQ (file.loadFileAsString(), "newer");
    newer->remove();
    EXPECT_FALSE (file.exists());
}
