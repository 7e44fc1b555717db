// The server's data-version answer: which texts name a version at all, and which of those offer an update over
// the local version text.

#include "OnlineTestSupport.h"

#include "ZanDataVersion.h"
#include "ZanNotificationFeed.h"

namespace
{
struct VersionCase
{
    const char* name;
    std::string answer;     // the bytes the server sent
    bool plain;             // it names a version
    bool offered;           // over the local version "2025.1"
};

const VersionCase versionCases[] = {
    { "Newer", "2025.2", true, true },
    { "Same", "2025.1", true, false },
    { "Older", "2024.9", true, false },
    { "NewerWithALineBreak", "2025.2\n", true, true },
    { "SameWithALineBreak", "2025.1\n", true, true },   // compared as text: the longer one sorts after
    { "NewerWithAWindowsLineBreak", "2025.2\r\n", true, true },
    { "MoreGroups", "2025.1.1", true, true },
    { "OneGroup", "3000", true, true },
    { "JunkBytes", "\xC3\x28" "999", false, false },
    { "Latin1Digits", "\xB2\xB3\xB9", false, false },
    { "Empty", "", false, false },
    { "Blank", " ", false, false },
    { "LeadingBlank", " 2025.2", false, false },
    { "TrailingBlank", "2025.2 ", false, false },
    { "TwoLineBreaks", "2025.2\n\n", false, false },
    { "Letters", "2025.2b", false, false },
    { "Word", "latest", false, false },
    { "ErrorText", "Error TIMEOUT", false, false },
    { "LowerCaseError", "error 404", false, false },
    { "HtmlPage", "<html><body>9999</body></html>", false, false },
    { "LeadingDot", ".2025", false, false },
    { "TrailingDot", "2025.", false, false },
    { "TwoDots", "2025..2", false, false },
    { "Negative", "-2026", false, false },
    { "Tab", "2025.2\t", false, false },
    { "LongestTaken", std::string (32, '9'), true, true },
    { "VeryLong", std::string (33, '9'), false, false },
    { "Huge", std::string (200000, '9'), false, false },
};

class DataVersionTest : public ::testing::TestWithParam<VersionCase> {};
} // namespace

TEST_P (DataVersionTest, OnlyAPlainNewerVersionOffersAnUpdate)
{
    const auto& c = GetParam();
    // As the fetch hands the answer over: UTF-8, or Latin-1 when the bytes are not UTF-8.
    const auto answer = ZanNotificationFeed::textFromBytes (c.answer.data(), c.answer.size());
    EXPECT_EQ (ZanDataVersion::isPlainVersion (answer), c.plain);
    EXPECT_EQ (ZanDataVersion::offersUpdate ("2025.1", answer), c.offered);
}

INSTANTIATE_TEST_SUITE_P (Answers, DataVersionTest, ::testing::ValuesIn (versionCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DataVersion, ComparedAsTextAsTheLocalVersionStands)
{
    struct Case
    {
        const char* local;
        const char* remote;
        bool offered;
    };
    for (const auto& c : { Case { "2", "10", false },       // "10" sorts before "2"
                           Case { "2", "3", true },
                           Case { "3", "3\n", true },
                           Case { "", "1", true },           // no local text: anything plain is newer
                           Case { "2025.1\n", "2025.1", false },
                           Case { "junk", "9", false } })    // the local text is compared as it stands
        EXPECT_EQ (ZanDataVersion::offersUpdate (c.local, c.remote), c.offered) << c.local << " / " << c.remote;
}
