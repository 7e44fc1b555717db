// The notification bell against our test server: new notifications counted and listed, a pick opens the link
// and is remembered across instances, a hostile opened-list file, and the desktop opener's single argument.

#include "OnlineTestSupport.h"

#include "ZanHtmlTextEdit.h"
#include "ZanNotificationSystem.h"

using namespace OnlineTest;

namespace
{
// The test expects entries 1, 3 and 4 to count as new; entry 2 carries OS_Name="Windows" and is
// left out, so the first fetch reports 3 and lists them in document order.
const char* threeEntries = R"(<Notifications>
    <Entry ID="1" Link="https://example.org/one">One</Entry>
    <Entry ID="2" Link="https://example.org/two" OS_Name="Windows">Not for us</Entry>
    <Entry ID="3" Link="https://example.org/three">Three</Entry>
    <Entry ID="4" Link="https://example.org/four">Four</Entry>
</Notifications>)";

// Each test gets its own scratch home and a running test server, so opened-list files and feeds
// never leak between tests.
class NotificationSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        // The bell takes its server from this variable; NoServerMeansNoFetch overwrites it with an
        // empty value to show the other path.
        setenv ("CORVALA_SERVER_URL", server.base().toRawUTF8(), 1);
        server.serve ("feed.xml", threeEntries);
        // The folder must exist before any bell runs, or there is nowhere to write
        // notifications.bin.
        juce::File (home.userDataFolder()).createDirectory();
    }

    // A bell as the processor makes it, with its answer waited for; counts holds what onNewNotifications received.
    std::unique_ptr<ZanNotificationSystem> makeBell (juce::Array<int>& counts)
    {
        auto bell = std::make_unique<ZanNotificationSystem> (home.userDataFolder());
        bell->onNewNotifications = [&counts] (int n) { counts.add (n); };
        // Picks record the link here instead of starting a browser; returning true tells the bell
        // the opening worked.
        bell->openLink = [this] (const juce::String& link) { opened.add (link); return true; };
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void; a fetch still running after 30000 fails the test but the bell is still
        // returned.
        EXPECT_TRUE (pumpUntil ([&] { return ! bell->isFetchingFeed(); }, 30000));
        return bell;
    }

    // Selecting the notification's ID in the menu and then calling itemPicked mirrors a user's
    // click; the menu item ID is the entry's ID, so picking 3 opens example.org/three.
    void pick (ZanNotificationSystem& bell, int id)
    {
        bell.getMenu().setSelectedId (id);
        bell.itemPicked();
    }

    // The opened IDs are stored as comma-separated text in pick order, for example "3,1" after
    // picking 3 and then 1.
    juce::File stateFile() const { return home.userDataFile ("notifications.bin"); }

    ScratchHome home;
    TestServer server;
    juce::StringArray opened;
};
} // namespace

TEST_F (NotificationSystemTest, NewNotificationsArePickedOneByOneAndRememberedAcrossInstances)
{
    juce::Array<int> counts;
    auto bell = makeBell (counts);
    // The callback fires once per fetch with the number of new entries, not once per entry.
    EXPECT_EQ (counts, juce::Array<int> ({ 3 }));
    ASSERT_EQ (bell->getMenu().getNumItems(), 3);
    EXPECT_EQ (bell->getMenu().getItemText (1), "Three");

    // Picking 3 opens its link, writes "3" and drops it from the list, leaving 2 of the 3.
    pick (*bell, 3);
    EXPECT_EQ (opened, juce::StringArray ("https://example.org/three"));
    EXPECT_EQ (stateFile().loadFileAsString(), "3");
    EXPECT_EQ (bell->getNotifications().size(), 2);

    pick (*bell, 1);
    EXPECT_EQ (stateFile().loadFileAsString(), "3,1");

    // A second instance shows only what was not opened.
    juce::Array<int> secondCounts;
    // The second instance reads "3,1" at start, so only entry 4 is new for it.
    auto second = makeBell (secondCounts);
    EXPECT_EQ (secondCounts, juce::Array<int> ({ 1 }));
    ASSERT_EQ (second->getNotifications().size(), 1);
    EXPECT_EQ (second->getNotifications()[0].ID, 4);

    // Picking 4 on the first bell empties its list, and the menu then shows a single placeholder
    // item.
    pick (*bell, 4);
    EXPECT_EQ (bell->getMenu().getNumItems(), 1);
    EXPECT_EQ (bell->getMenu().getItemText (0), "No new notifications.");

    // Without the file, every notification is new again.
    stateFile().deleteFile();
    juce::Array<int> thirdCounts;
    // With notifications.bin deleted, entries 1, 3 and 4 all count as new again.
    auto third = makeBell (thirdCounts);
    EXPECT_EQ (thirdCounts, juce::Array<int> ({ 3 }));
}

TEST_F (NotificationSystemTest, FailedOrEmptyFetchesLeaveNoTrace)
{
    struct Case
    {
        const char* feed; // nullptr: the feed is not served (404)
    };
    // The cases are a 404, an HTML page, an empty list and binary bytes; none of them may fire the
    // callback, list anything or create the state file.
    for (const Case c : { Case { nullptr }, Case { "<html><body>Sorry</body></html>" }, Case { "<Notifications/>" },
                          Case { "\x01\x02 binary" } })
    {
        if (c.feed == nullptr)
            server.withdraw ("feed.xml");
        else
            server.serve ("feed.xml", c.feed);

        juce::Array<int> counts;
        auto bell = makeBell (counts);
        EXPECT_TRUE (counts.isEmpty());
        EXPECT_TRUE (bell->getNotifications().isEmpty());
        EXPECT_FALSE (stateFile().exists());
    }
}

TEST_F (NotificationSystemTest, NoServerMeansNoFetch)
{
    setenv ("CORVALA_SERVER_URL", "", 1);
    juce::Array<int> counts;
    auto bell = makeBell (counts);
    // An empty server address leaves serviceUrl empty, and the callback never fires.
    EXPECT_TRUE (bell->serviceUrl.isEmpty());
    EXPECT_TRUE (counts.isEmpty());
}

TEST_F (NotificationSystemTest, HostileOpenedListChangesNothingItShouldNot)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        int expectedNew;
    };
    // The expected new count is 3 when the file's content is ignored as a whole; "1," is read as
    // one opened ID, which leaves 2.
    const Case cases[] = {
        { "Folder", [] (const juce::File& f) { f.createDirectory(); }, 3 },
        { "Binary", [] (const juce::File& f) { f.replaceWithData ("\0\xff\x01,3", 5); }, 3 },
        { "Huge", [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("1,3,", 600000)); }, 3 },
        { "WrongTypes", [] (const juce::File& f) { f.replaceWithText ("one,three,<x/>"); }, 3 },
        { "Truncated", [] (const juce::File& f) { f.replaceWithText ("1,"); }, 2 },
    };

    for (const auto& c : cases)
    {
        // This is deleteRecursively, not deleteFile, because the Folder case leaves a directory
        // for the next case to clear.
        stateFile().deleteRecursively();
        c.write (stateFile());

        juce::Array<int> counts;
        auto bell = makeBell (counts);
        EXPECT_EQ (counts, juce::Array<int> ({ c.expectedNew })) << c.name;

        // Picking still works; a folder in the file's place is left alone.
        pick (*bell, 4);
        // Entry 4 is in every case's list, so picking it always removes exactly one entry.
        EXPECT_EQ (bell->getNotifications().size(), c.expectedNew - 1) << c.name;
        // A folder in the file's place is neither replaced nor removed; in every other case the
        // pick is appended or written so that the file ends in "4".
        if (juce::String (c.name) == "Folder")
            EXPECT_TRUE (stateFile().isDirectory());
        else
            EXPECT_TRUE (stateFile().loadFileAsString().endsWith ("4")) << c.name;
    }
}

// A fake xdg-open placed first on PATH logs its argument count and first argument, so the test
// sees exactly what the launcher passed.
TEST (NotificationLinkOpener, AddressIsOneArgumentAndTheOpenerIsReaped)
{
    ScratchHome home;
    const auto bin = home.root.getChildFile ("bin");
    bin.createDirectory();
    const auto log = home.root.getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // printf writes "$#" and "$1" on separate lines, so a log of "1" followed by the address
    // proves a single, unsplit argument.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> \"" + log.getFullPathName() + "\"\n", false, false, "\n");
    opener.setExecutePermission (true);

    // PATH is saved before it is changed and put back once the opener has run, so later tests find
    // the real tools.
    const std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + previousPath).c_str(), 1);

    // The semicolon, ${IFS}, $(…), backticks and & would all act if a shell parsed the address;
    // the pwned file must not appear.
    const juce::String tricky ("https://example.org/a;touch${IFS}pwned$(id)`id`&b=1");
    EXPECT_TRUE (ZanHtmlTextEdit::launchWebAddress (tricky));
    // Addresses that are not web addresses are refused and never reach the opener.
    EXPECT_FALSE (ZanHtmlTextEdit::launchWebAddress ("file:///etc/passwd"));
    EXPECT_FALSE (ZanHtmlTextEdit::launchWebAddress ("javascript:alert(1)"));

    // The opener runs on its own, so the test waits for the log rather than reading it at once.
    EXPECT_TRUE (pumpUntil ([&] { return log.loadFileAsString().isNotEmpty(); }, 30000));
    setenv ("PATH", previousPath.c_str(), 1);
    EXPECT_EQ (log.loadFileAsString(), "1\n" + tricky + "\n");
    EXPECT_FALSE (home.root.getChildFile ("pwned").exists());

    // The finished opener is waited for: no zombie child of ours is left.
    const auto zombies = [] {
        int count = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            // The text after the last ')' is used because a process name may itself hold spaces or
            // parentheses; after it, field 0 is the state and field 1 is the parent PID.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == getpid())
                ++count;
        }
        return count;
    };
    // Zero zombie children means the launcher waited for the opener once it had exited.
    EXPECT_TRUE (pumpUntil ([&] { return zombies() == 0; }, 30000));
}

// The badge counts the new notifications in full up to 999 ("999+" above) and the whole text fits inside it: one
// or two narrow digits in the round badge of the bell's upper right quarter, wider counts in a pill that grows to
// the left, never beyond the bell, its text narrowed only when even the bell's width is too little.
TEST (NotificationBadge, EveryCountIsShownWholeInsideTheBadge)
{
    struct Case { int count; const char* text; bool round; };
    const Case cases[] = {
        { 1, "1", true }, { 9, "9", true }, { 10, "10", false }, { 99, "99", false }, { 100, "100", false },
        { 999, "999", false }, { 1000, "999+", false }, { 123456, "999+", false },
    };

    // The checks below use integer halves, so at size 32 the font height is 14 and the badge is 16
    // high; at size 48 they are 22 and 24.
    for (int size : { 32, 48 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.count) + " on a bell of " + juce::String (size));
            const auto badge = ZanNotificationSystem::layoutBadge (c.count, size, size);
            EXPECT_EQ (badge.text, juce::String (c.text));
            EXPECT_TRUE (badge.font.isBold());
            EXPECT_FLOAT_EQ (badge.font.getHeight(), (float) size / 2.0f - 2.0f);

            const juce::Rectangle<float> upperHalf (0.0f, 0.0f, (float) size, (float) (size / 2));
            EXPECT_TRUE (upperHalf.contains (badge.area));
            EXPECT_EQ (badge.area.getRight(), (float) size);
            EXPECT_EQ (badge.area.getHeight(), (float) (size / 2));
            EXPECT_LE (badge.font.getStringWidthFloat (badge.text), badge.area.getWidth());
            // The text may be narrowed to fit, but never below 0.6 of its width.
            EXPECT_GE (badge.font.getHorizontalScale(), 0.6f);
            if (c.count < 10)
            {
                EXPECT_TRUE (badge.round);
                // A single digit sits in the upper right quarter, for example (16, 0, 16, 16) on a
                // 32-pixel bell.
                EXPECT_EQ (badge.area, juce::Rectangle<float> ((float) (size / 2), 0.0f, (float) (size / 2), (float) (size / 2)));
            }
        }

    // At the shipped size the widest counts use the bell's whole width.
    EXPECT_EQ (ZanNotificationSystem::layoutBadge (100, 32, 32).area.getX(), 0.0f);
    // Even a 4-pixel bell still gets badge text.
    EXPECT_FALSE (ZanNotificationSystem::layoutBadge (5, 4, 4).text.isEmpty());
}

// Drawn, a badge for 100 reaches left of the round badge of a single digit, in red under white digits.
TEST (NotificationBadge, ABellWithAHundredNotificationsDrawsTheWiderBadge)
{
    ScratchHome home;
    // With no server set no fetch starts, so the feed handed to handleFeedAnswer below is the only
    // input.
    setenv ("CORVALA_SERVER_URL", "", 1);
    juce::File (home.userDataFolder()).createDirectory();

    auto paintedWith = [&home] (int count)
    {
        juce::String feed ("<Notifications>");
        for (int i = 1; i <= count; ++i)
            feed << "<Entry ID=\"" << i << "\" Link=\"https://example.org/" << i << "\">News " << i << "</Entry>";
        feed << "</Notifications>";

        ZanNotificationSystem bell (home.userDataFolder());
        bell.handleFeedAnswer (feed, [] (const juce::String&) {});
        EXPECT_EQ (bell.getNotifications().size(), count);
        // The image starts fully transparent, so every red or white pixel found later was drawn by
        // the bell.
        juce::Image image (juce::Image::ARGB, bell.getWidth(), bell.getHeight(), true);
        juce::Graphics g (image);
        bell.paintEntireComponent (g, false);
        return image;
    };

    auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; };
    // This counts bright pixels in the upper left quarter, where the round badge of a single digit
    // never reaches.
    auto whiteLeftOfCentre = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight() / 2; ++y)
            for (int x = 0; x < image.getWidth() / 2; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    ++count;
        return count;
    };

    const auto one = paintedWith (1);
    const auto hundred = paintedWith (100);
    // Pixel (2, 8) lies near the left edge in the badge's upper half; only the wider badge for 100
    // colours it red.
    EXPECT_FALSE (isRed (one.getPixelAt (2, 8)));
    EXPECT_TRUE (isRed (hundred.getPixelAt (2, 8)));
    EXPECT_EQ (whiteLeftOfCentre (one), 0);
    EXPECT_GT (whiteLeftOfCentre (hundred), 0);
}
