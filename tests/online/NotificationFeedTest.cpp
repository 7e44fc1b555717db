// The notification feed and the list of opened notifications: which entries are taken, and that hostile feeds
// and hostile lists change nothing they should not.

#include "OnlineTestSupport.h"

#include "ZanNotificationFeed.h"

#include <cstring>

namespace
{
using Status = ZanNotificationFeed::Status;

juce::Array<int> idsOf (const juce::Array<ZanNotificationFeed::Notification>& notifications)
{
    juce::Array<int> ids;
    for (const auto& n : notifications)
        ids.add (n.ID);
    return ids;
}

juce::Array<int> parseIds (const juce::String& feed, const juce::String& readIds = {})
{
    juce::Array<ZanNotificationFeed::Notification> notifications;
    EXPECT_EQ (ZanNotificationFeed::parse (feed, readIds, "KTX7", "Linux", notifications), Status::ok) << feed;
    return idsOf (notifications);
}

struct SelectionCase
{
    const char* name;
    const char* entry;      // attributes of one Entry
    const char* readIds;    // the opened list
    bool shown;
};

const SelectionCase selectionCases[] = {
    { "ForEveryone", R"(ID="5")", "", true },
    { "OurProduct", R"(ID="5" Product_Code="KTX7")", "", true },
    { "OtherProduct", R"(ID="5" Product_Code="KTX8")", "", false },
    { "ProductCaseMatters", R"(ID="5" Product_Code="ktx7")", "", false },
    { "OurSystemInCapitals", R"(ID="5" OS_Name="LINUX 6.1")", "", true },
    { "OtherSystem", R"(ID="5" OS_Name="Windows 11")", "", false },
    { "AlreadyOpened", R"(ID="5")", "3,5,9", false },
    { "OpenedListWithSpaces", R"(ID="5")", "3, 5", false },
    { "NotInOpenedList", R"(ID="5")", "3,50", true },
    { "NoIdIsZero", R"(Link="https://a")", "", true },
    { "NoIdHiddenByEmptyToken", R"(Link="https://a")", "3,,4", false },
    { "LeadingDigits", R"(ID="12abc")", "12", false },
};

class FeedSelectionTest : public ::testing::TestWithParam<SelectionCase> {};
} // namespace

TEST_P (FeedSelectionTest, EntryIsTakenOnlyWhenMeantForUsAndNotOpened)
{
    const auto& c = GetParam();
    const auto feed = juce::String ("<Notifications><Entry ") + c.entry + ">Hello</Entry></Notifications>";
    EXPECT_EQ (parseIds (feed, c.readIds).size(), c.shown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Entries, FeedSelectionTest, ::testing::ValuesIn (selectionCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (NotificationFeed, ReadsEntriesInOrderWithTheirFields)
{
    const auto feed = R"feed(<?xml version="1.0"?>
        <notifications>
          <entry ID="7" Date_Time_Created="2025-03-01" Link="https://example.org/news?a=1">New <b>sounds</b>
          </entry>
          <Other ID="8">skipped</Other>
          <Entry ID="9" Link="javascript:alert(1)">Line&#10;two</Entry>
          <Entry ID="10" Link="https://example.org/a b">Spaces</Entry>
        </notifications>)feed";

    juce::Array<ZanNotificationFeed::Notification> notifications;
    ASSERT_EQ (ZanNotificationFeed::parse (feed, {}, "KTX7", "Linux", notifications), Status::ok);
    ASSERT_EQ (idsOf (notifications), juce::Array<int> ({ 7, 9, 10 }));

    EXPECT_EQ (notifications[0].date, "2025-03-01");
    EXPECT_EQ (notifications[0].text, "New sounds");
    EXPECT_EQ (notifications[0].link, "https://example.org/news?a=1");
    // Links that are not plain web addresses never reach the opener; line breaks never reach the menu.
    EXPECT_EQ (notifications[1].link, "");
    EXPECT_EQ (notifications[1].text, "Line two");
    EXPECT_EQ (notifications[2].link, "");
}

TEST (NotificationFeed, AnswersThatAreNotAFeedChangeNothing)
{
    const char* answers[] = {
        "Error TIMEOUT",
        "Error 404",
        "<!DOCTYPE html><html><body><h1>Not found</h1></body></html>",
        "<Notices><Entry ID=\"1\">x</Entry></Notices>",
        "",
        "\x01\x02\xff\xfe binary",
        "<Notifications><Entry ID=\"1\">unterminated",
        "<Notifications><Entry ID=\"1\">x<?pi?>y</Entry></Notifications>",     // the framework's reader never ends on it
        "<Notifications><Entry ID=1>unquoted</Entry></Notifications>",
        "<!DOCTYPE n [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><Notifications><Entry>&b;</Entry></Notifications>",
        "<Notifications><Entry ID=\"1\">x&#x",                                 // a reference cut off at the end
        "<Notifications><Entry ID=\"1\">x&unknown;</Entry></Notifications>",
        "<Notifications><Entry ID=\"1&#\">x</Entry></Notifications>",
    };

    for (const char* answer : answers)
    {
        juce::Array<ZanNotificationFeed::Notification> notifications;
        notifications.add ({ 42, "d", "kept", "https://k" });
        const auto status = ZanNotificationFeed::parse (ZanNotificationFeed::textFromBytes (answer, strlen (answer)), {},
                                                        "KTX7", "Linux", notifications);
        EXPECT_NE (status, Status::ok) << answer;
        ASSERT_EQ (notifications.size(), 1) << answer;
        EXPECT_EQ (notifications[0].ID, 42);
    }
}

TEST (NotificationFeed, HugeAndDeepFeedsAreBounded)
{
    juce::String many ("<Notifications>");
    // The framework's string grows by exactly what is appended, so room is made first: 5000 appends would
    // otherwise copy the whole text each time.
    many.preallocateBytes (5000 * 1024 + 64);
    for (int i = 0; i < 5000; ++i)
        many << "<Entry ID=\"" << i << "\">" << juce::String::repeatedString ("long text ", 100) << "</Entry>";
    many << "</Notifications>";

    juce::Array<ZanNotificationFeed::Notification> notifications;
    ASSERT_EQ (ZanNotificationFeed::parse (many, {}, "KTX7", "Linux", notifications), Status::ok);
    EXPECT_EQ (notifications.size(), ZanNotificationFeed::maxEntries);
    EXPECT_LE (notifications[0].text.length(), ZanNotificationFeed::maxTextLength);

    // Nesting deep enough to run the reader's stack out is not a feed.
    const auto deep = "<Notifications>" + juce::String::repeatedString ("<a>", 200000) + "</Notifications>";
    EXPECT_EQ (ZanNotificationFeed::parse (deep, {}, "KTX7", "Linux", notifications), Status::notAFeed);
}

TEST (NotificationFeed, OpenedListIsAppendedAndToleratesHostileText)
{
    EXPECT_EQ (ZanNotificationFeed::appendReadId ({}, 4), "4");
    EXPECT_EQ (ZanNotificationFeed::appendReadId ("4", 7), "4,7");
    const auto ids = ZanNotificationFeed::parseReadIds ("4,7,x,-2,7");
    EXPECT_EQ (ids.size(), 4);
    for (int id : { 4, 7, 0, -2 })
        EXPECT_TRUE (ids.contains (id)) << id;

    // A list far beyond what opening notifications could write is not read; the next record starts it again.
    const auto huge = juce::String::repeatedString ("1,", ZanNotificationFeed::maxReadIdsLength);
    EXPECT_TRUE (ZanNotificationFeed::parseReadIds (huge).isEmpty());
    EXPECT_EQ (ZanNotificationFeed::appendReadId (huge, 3), "3");
    EXPECT_TRUE (ZanNotificationFeed::parseReadIds (ZanNotificationFeed::textFromBytes ("\xff\xfe\x01", 3)).size() <= 1);
}

TEST (NotificationFeed, BytesThatAreNotUtf8BecomeSafeText)
{
    struct Case
    {
        const char* bytes;
        size_t size;
        const char* expectedUtf8;
    };
    const Case cases[] = {
        { "plain", 5, "plain" },
        { "caf\xc3\xa9", 5, "caf\xc3\xa9" },           // valid UTF-8 stays as it is
        { "caf\xe9", 4, "caf\xc3\xa9" },                // a lone Latin-1 byte is taken as that character
        { "\xc3", 1, "\xc3\x83" },                      // a cut-off sequence
        { "\xf8\x88\x80\x80\x80x", 6, nullptr },        // an over-long form: any text, but safe to use
        { "\xc1\xa2o<x", 5, "\xc3\x81\xc2\xa2o<x" },     // an over-long two-byte form is taken byte by byte
        { "\xed\xa0\x80x", 4, "\xc3\xad\xc2\xa0\xc2\x80x" }, // an encoded surrogate likewise
    };
    for (const auto& c : cases)
    {
        const auto text = ZanNotificationFeed::textFromBytes (c.bytes, c.size);
        if (c.expectedUtf8 != nullptr)
        {
            EXPECT_EQ (text, juce::String::fromUTF8 (c.expectedUtf8)) << c.bytes;
        }
        EXPECT_TRUE (text.toStdString().size() >= (size_t) text.length());
        EXPECT_EQ (text.fromFirstOccurrenceOf ("x", false, false), juce::String());
    }
}
